#pragma once

// A suite of tests of the velvotra program: a folder of the suite's own below the temporary
// directory, made when the suite starts and removed with all it holds when it ends, and the
// program run with a test's arguments through app::Main as main() runs it, what it printed
// kept for the test to read. Needs velvotra::app_commands, which the tests that use it link
// anyway.
//
// Suite is the fixture that derives from it; Suite::kFolder begins the folder's name, the
// process id ends it. A suite that writes drawings of its own before its tests defines its
// own SetUpTestSuite, which calls VelvotraSuite::SetUpTestSuite() first.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"

namespace test_support {

template <class Suite>
class VelvotraSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::filesystem::temp_directory_path() /
              (std::string(Suite::kFolder) + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  // Writes the suite's drawings into its folder with ezdxf: "/usr/bin/python3 SCRIPT_ARGS
  // FOLDER". When that cannot run, why_ says so (the tests that need them skip).
  static void WriteWithEzdxf(const std::string& script_args) {
    const std::string command = "/usr/bin/python3 " + script_args + " " + folder_.string();
    if (!std::filesystem::exists("/usr/bin/python3") || std::system(command.c_str()) != 0) {
      why_ = "the fixture needs /usr/bin/python3 with ezdxf";
    }
  }

  // "velvotra ARGS": its exit code; out_ and err_ hold what it printed.
  int Velvotra(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return app::Main(args, out_, err_);
  }
  // A file of the suite's folder.
  static std::filesystem::path File(const std::string& name) { return folder_ / name; }

  static inline std::filesystem::path folder_;
  static inline std::string why_;
  std::ostringstream out_, err_;
};

}  // namespace test_support
