// Reading and writing a generated site plan of about 50 MB, and beside it, in the same run,
// ezdxf (Debian's python3-ezdxf) reading and saving the very same file.
//
//   bench_cad_dxf --benchmark_filter=.
// VELVOTRA_BENCH_DXF_MB sets the size of the drawing in MB (default 50). BM_Read reports the
// heap the drawing read holds per byte of its file (heap_per_file_byte).

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cad/dxf/drawing.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";

void Pair(std::string& out, int code, std::string_view value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < 3) out.append(3 - length, ' ');
  out.append(digits, length);
  out += '\n';
  out += value;
  out += '\n';
}

void Real(std::string& out, int code, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
  Pair(out, code, std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::string Hex(unsigned long long handle) {
  char text[20];
  const auto end = std::to_chars(text, text + sizeof text, handle, 16).ptr;
  std::string s(text, end);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A deterministic R2000 site plan: lines, polylines of 20 vertices, circles, texts and block
// references with an attribute, on a few layers, in model space.
std::string GenerateDrawing(std::size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + (1 << 20));
  unsigned long long handle = 0x100;
  auto entity_head = [&](std::string_view type, std::string_view layer) {
    Pair(out, 0, type);
    Pair(out, 5, Hex(handle++));
    Pair(out, 330, "1F");
    Pair(out, 100, "AcDbEntity");
    Pair(out, 8, layer);
  };
  std::string body;
  Pair(out, 0, "SECTION");
  Pair(out, 2, "HEADER");
  Pair(out, 9, "$ACADVER");
  Pair(out, 1, "AC1015");
  Pair(out, 9, "$DWGCODEPAGE");
  Pair(out, 3, "ANSI_1252");
  Pair(out, 9, "$HANDSEED");
  const std::size_t seed_at = out.size();
  Pair(out, 5, "FFFFFFFF");  // patched at the end
  Pair(out, 0, "ENDSEC");
  Pair(out, 0, "SECTION");
  Pair(out, 2, "TABLES");
  Pair(out, 0, "TABLE");
  Pair(out, 2, "LAYER");
  Pair(out, 5, "2");
  Pair(out, 330, "0");
  Pair(out, 100, "AcDbSymbolTable");
  Pair(out, 70, "4");
  const char* layers[] = {"0", "KERB", "ROAD", "TEXT"};
  for (int i = 0; i < 4; ++i) {
    Pair(out, 0, "LAYER");
    Pair(out, 5, Hex(0x10 + static_cast<unsigned>(i)));
    Pair(out, 330, "2");
    Pair(out, 100, "AcDbSymbolTableRecord");
    Pair(out, 100, "AcDbLayerTableRecord");
    Pair(out, 2, layers[i]);
    Pair(out, 70, "0");
    Pair(out, 62, std::to_string(i + 1));
    Pair(out, 6, "Continuous");
  }
  Pair(out, 0, "ENDTAB");
  Pair(out, 0, "TABLE");
  Pair(out, 2, "BLOCK_RECORD");
  Pair(out, 5, "1");
  Pair(out, 330, "0");
  Pair(out, 100, "AcDbSymbolTable");
  Pair(out, 70, "2");
  const char* records[][2] = {{"1F", "*Model_Space"}, {"1E", "*Paper_Space"}, {"1D", "TREE"}};
  for (const auto& r : records) {
    Pair(out, 0, "BLOCK_RECORD");
    Pair(out, 5, r[0]);
    Pair(out, 330, "1");
    Pair(out, 100, "AcDbSymbolTableRecord");
    Pair(out, 100, "AcDbBlockTableRecord");
    Pair(out, 2, r[1]);
  }
  Pair(out, 0, "ENDTAB");
  Pair(out, 0, "ENDSEC");
  Pair(out, 0, "SECTION");
  Pair(out, 2, "BLOCKS");
  const char* blocks[][4] = {{"20", "21", "1F", "*Model_Space"},
                             {"22", "23", "1E", "*Paper_Space"},
                             {"24", "25", "1D", "TREE"}};
  for (const auto& b : blocks) {
    Pair(out, 0, "BLOCK");
    Pair(out, 5, b[0]);
    Pair(out, 330, b[2]);
    Pair(out, 100, "AcDbEntity");
    Pair(out, 8, "0");
    Pair(out, 100, "AcDbBlockBegin");
    Pair(out, 2, b[3]);
    Pair(out, 70, "0");
    Real(out, 10, 0.0);
    Real(out, 20, 0.0);
    Real(out, 30, 0.0);
    Pair(out, 3, b[3]);
    Pair(out, 1, "");
    if (std::string_view(b[3]) == "TREE") {
      Pair(out, 0, "CIRCLE");
      Pair(out, 5, "26");
      Pair(out, 330, "1D");
      Pair(out, 100, "AcDbEntity");
      Pair(out, 8, "0");
      Pair(out, 100, "AcDbCircle");
      Real(out, 10, 0.0);
      Real(out, 20, 0.0);
      Real(out, 30, 0.0);
      Real(out, 40, 2.5);
    }
    Pair(out, 0, "ENDBLK");
    Pair(out, 5, b[1]);
    Pair(out, 330, b[2]);
    Pair(out, 100, "AcDbEntity");
    Pair(out, 8, "0");
    Pair(out, 100, "AcDbBlockEnd");
  }
  Pair(out, 0, "ENDSEC");
  Pair(out, 0, "SECTION");
  Pair(out, 2, "ENTITIES");
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
  };
  for (std::size_t n = 0; out.size() < target_bytes; ++n) {
    const double x = next() * 5000.0;
    const double y = next() * 5000.0;
    switch (n % 5) {
      case 0:
        entity_head("LINE", "KERB");
        Pair(out, 100, "AcDbLine");
        Real(out, 10, x);
        Real(out, 20, y);
        Real(out, 30, 0.0);
        Real(out, 11, x + next() * 50.0);
        Real(out, 21, y + next() * 50.0);
        Real(out, 31, 0.0);
        break;
      case 1: {
        entity_head("LWPOLYLINE", "ROAD");
        Pair(out, 100, "AcDbPolyline");
        Pair(out, 90, "20");
        Pair(out, 70, "0");
        for (int v = 0; v < 20; ++v) {
          Real(out, 10, x + v * 2.5);
          Real(out, 20, y + next() * 3.0);
        }
        break;
      }
      case 2:
        entity_head("CIRCLE", "KERB");
        Pair(out, 100, "AcDbCircle");
        Real(out, 10, x);
        Real(out, 20, y);
        Real(out, 30, 0.0);
        Real(out, 40, 0.5 + next() * 10.0);
        break;
      case 3:
        entity_head("TEXT", "TEXT");
        Pair(out, 100, "AcDbText");
        Real(out, 10, x);
        Real(out, 20, y);
        Real(out, 30, 0.0);
        Real(out, 40, 2.5);
        Pair(out, 1, "Station " + std::to_string(n) + " \xC4nderung");  // Latin-1 A umlaut
        Pair(out, 100, "AcDbText");
        break;
      case 4:
        entity_head("INSERT", "0");
        Pair(out, 100, "AcDbBlockReference");
        Pair(out, 2, "TREE");
        Real(out, 10, x);
        Real(out, 20, y);
        Real(out, 30, 0.0);
        Real(out, 50, next() * 360.0);
        break;
    }
  }
  Pair(out, 0, "ENDSEC");
  Pair(out, 0, "SECTION");
  Pair(out, 2, "OBJECTS");
  Pair(out, 0, "DICTIONARY");
  Pair(out, 5, "C");
  Pair(out, 330, "0");
  Pair(out, 100, "AcDbDictionary");
  Pair(out, 281, "1");
  Pair(out, 0, "ENDSEC");
  Pair(out, 0, "EOF");
  std::string seed = Hex(handle);
  seed.insert(0, 8 - seed.size(), '0');
  out.replace(seed_at + 4, 8, seed);
  return out;
}

const fs::path& DrawingFile() {
  static const fs::path path = [] {
    std::size_t mb = 50;
    if (const char* env = std::getenv("VELVOTRA_BENCH_DXF_MB")) mb = std::strtoul(env, nullptr, 10);
    const fs::path file =
        fs::temp_directory_path() / ("velvotra-bench-site-plan-" + std::to_string(mb) + "mb.dxf");
    if (!fs::exists(file)) {
      const std::string text = GenerateDrawing(mb << 20);
      std::ofstream(file, std::ios::binary) << text;
    }
    return file;
  }();
  return path;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(DrawingFile())));
}

void BM_Read(benchmark::State& state) {
  const fs::path& file = DrawingFile();
  double held = 0.0;
  for (auto _ : state) {
    const std::size_t before = ::mallinfo2().uordblks;
    cad::dxf::Drawing drawing = cad::dxf::Drawing::Read(file);
    held = static_cast<double>(::mallinfo2().uordblks - before);
    benchmark::DoNotOptimize(drawing);
  }
  SetBytes(state);
  // What the drawing read holds on the heap, per byte of its file.
  state.counters["heap_per_file_byte"] = held / static_cast<double>(fs::file_size(file));
}

void BM_Write(benchmark::State& state) {
  const cad::dxf::Drawing drawing = cad::dxf::Drawing::Read(DrawingFile());
  const fs::path out = fs::temp_directory_path() / "velvotra-bench-write.dxf";
  for (auto _ : state) drawing.Save(out, cad::dxf::SaveOptions{false});
  fs::remove(out);
  SetBytes(state);
}

// What ezdxf.readfile + saveas does: read the file, save it beside.
void BM_ReadAndSave(benchmark::State& state) {
  const fs::path out = fs::temp_directory_path() / "velvotra-bench-saved.dxf";
  for (auto _ : state) {
    const cad::dxf::Drawing drawing = cad::dxf::Drawing::Read(DrawingFile());
    drawing.Save(out, cad::dxf::SaveOptions{false});
  }
  fs::remove(out);
  SetBytes(state);
}

// ezdxf on the same file, timed inside the Python process (its start and the import of
// ezdxf are left out, which favours ezdxf).
void BM_EzdxfReadAndSave(benchmark::State& state) {
  const fs::path out = fs::temp_directory_path() / "velvotra-bench-ezdxf.dxf";
  const std::string command =
      std::string(kPython) +
      " -c \"import sys, time, ezdxf; t = time.perf_counter(); d = ezdxf.readfile(sys.argv[1]); "
      "d.saveas(sys.argv[2]); print(time.perf_counter() - t)\" " +
      DrawingFile().string() + " " + out.string();
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("cannot start python3");
      break;
    }
    char buffer[64] = {};
    const bool got = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !got) {
      state.SkipWithError("ezdxf failed (is python3-ezdxf installed?)");
      break;
    }
    state.SetIterationTime(std::strtod(buffer, nullptr));
  }
  fs::remove(out);
  SetBytes(state);
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EzdxfReadAndSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
