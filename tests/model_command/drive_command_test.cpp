// The drive ("Berechnen") as a person runs it on a real drawing: pick the track, choose
// the vehicle, click; the result table, the progress shown, the enabling afterwards, the
// axis lines of every station when "Stationen zeichnen " is ticked, and every failure path.

#include "model/command/drive_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/layers.h"
#include "host/collection.h"
#include "host/error.h"
#include "model/drive.h"
#include "model/exact_drive.h"
#include "model/geometry.h"
#include "path/track_points.h"
#include "scenarios/scenarios.h"
#include "support/status_lines.h"
#include "track_world.h"
#include "ui/drawing_options.h"

namespace {

using track_test::World;

constexpr const char* kStraight = "20";  // LWPOLYLINE (0,0)-(10,0)
constexpr const char* kTurn = "21";      // LWPOLYLINE with a left quarter arc
constexpr const char* kCircle = "2D";

track_test::WorldOptions OnTracks() {
  track_test::WorldOptions options;
  options.drawing = track_test::DataFolder() / "tracks.dxf";
  return options;
}

void ChooseVehicle(World& world) {
  scenarios::SetCombination(world.Model(), scenarios::TractorSemiTrailer());
  world.Model().FzgGewaehlt = ui::kTrue;
}

// The result table the simulation alone gives for these track points.
basic::Array2<model::FzgPosition> Reference(const model::Model& m) {
  model::Model copy = m;
  std::vector<model::PunktXY> track(m.SpurPunkte.begin(), m.SpurPunkte.end());
  model::DriveAlong(copy, track);
  return copy.FzgPositionen;
}

bool RowIsZero(const model::Model& m, std::int32_t s) {
  for (std::int32_t u = m.FzgPositionen.LBound(1); u <= m.FzgPositionen.UBound(1); ++u) {
    const model::FzgPosition& p = m.FzgPositionen(u, s);
    if (p.X != 0 || p.Y != 0 || p.Winkel != 0 || p.Weg != 0 || p.AhX != 0 || p.AhY != 0) {
      return false;
    }
  }
  return true;
}

bool RowsEqual(const model::Model& m, const basic::Array2<model::FzgPosition>& reference,
               std::int32_t s) {
  for (std::int32_t u = m.FzgPositionen.LBound(1); u <= m.FzgPositionen.UBound(1); ++u) {
    const model::FzgPosition& a = m.FzgPositionen(u, s);
    const model::FzgPosition& b = reference(u, s);
    if (a.X != b.X || a.Y != b.Y || a.Winkel != b.Winkel || a.Weg != b.Weg || a.AhX != b.AhX ||
        a.AhY != b.AhY) {
      return false;
    }
  }
  return true;
}

using test_support::StatusLines;

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.starts_with(start)) found.push_back(line);
  }
  return found;
}

class Drive : public testing::Test {
 protected:
  Drive() : world(OnTracks()) {}
  void Click() { world.form.Cmd_drive.DoClick(); }
  const model::Model& m() { return world.Model(); }
  std::int32_t Entities() { return world.document->ModelSpace()->Count(); }

  World world;
};

TEST_F(Drive, ConvertsTheTrackAgainAndFillsEveryComputedStation) {
  ChooseVehicle(world);
  world.PickTrack(kTurn);
  ASSERT_TRUE(world.form.Cmd_drive.Enabled());
  ASSERT_FALSE(world.form.Cmd_Sp_Fzg_Alle.Enabled());
  world.TypeSpacing("0,5");  // the drive samples the track anew at the spacing shown now
  const std::size_t calls = world.lisp_calls.size();
  Click();

  ASSERT_EQ(world.lisp_calls.size(), calls + 2);
  const std::int32_t n = m().SpurPunkte.UBound() + 1;
  EXPECT_EQ(n, static_cast<std::int32_t>(std::floor((20.0 + 5.0 * std::numbers::pi) / 0.5)) + 1);
  ASSERT_EQ(m().FzgPositionen.LBound(1), 1);
  ASSERT_EQ(m().FzgPositionen.UBound(1), 3);
  ASSERT_EQ(m().FzgPositionen.LBound(2), 0);
  ASSERT_EQ(m().FzgPositionen.UBound(2), n - 1);
  const auto reference = Reference(m());
  for (std::int32_t s = 0; s <= n - 2; ++s) {
    EXPECT_TRUE(RowsEqual(m(), reference, s)) << s;
    EXPECT_FALSE(RowIsZero(m(), s)) << s;
  }
  EXPECT_TRUE(RowIsZero(m(), n - 1));  // the last track point is no station
  // The guided point sits on the track.
  const model::Point3 leit = model::LocalToWorld(m(), 1, 0, 40);
  EXPECT_NEAR(leit.X, m().SpurPunkte(40).X, 1e-9);
  EXPECT_NEAR(leit.Y, m().SpurPunkte(40).Y, 1e-9);

  // Every command is on afterwards, the progress display idle, nothing drawn.
  EXPECT_TRUE(world.form.Cmd_Sp_Fzg_Alle.Enabled());
  EXPECT_TRUE(world.form.CMD_Diag_LW.Enabled());
  EXPECT_TRUE(world.form.Cmd_drive.Enabled());
  EXPECT_EQ(world.form.Lb_Status.Caption(), ui::kStatusIdle);
  EXPECT_EQ(world.form.Cb_Sp.ListCount(), n - 1);
  EXPECT_EQ(world.Log(), (std::vector<std::string>(2, "FUNC(PLINE_to_POINTARRAY): AcDbPolyline")));
  // One notice: the step scheme overstates the offtracking of 11.5 of drag distances on
  // the arc of radius 10 at this spacing by about 11.5 * 0.5 / (2 * 10).
  EXPECT_EQ(world.Boxes(),
            (std::vector<std::string>{
                "ZUVA - Hinweis: Hinweis: Bei Schrittweite 0,5 überschätzt das Schrittverfahren "
                "die Schleppkurve um etwa 0,29 m. Kleinere Schrittweite oder Verfahren „Exakt“ "
                "wählen."}));
}

// Fine enough for the step scheme: no notice.
TEST_F(Drive, AtAFineSpacingGivesNoNoticeOnTheStepScheme) {
  ChooseVehicle(world);
  world.PickTrack(kTurn);
  world.TypeSpacing("0,01");
  Click();
  EXPECT_GT(m().SpurPunkte.Count(), 2000);
  EXPECT_TRUE(world.Boxes().empty());
}

// "Exakt" on the page "&Analyse": the host walks the curve a second time at a quarter of
// the station spacing and the exact drive runs on those samples; the guided point stays on
// every station, the trailer's axle does not slide, and no notice follows.
TEST_F(Drive, WithTheExactMethodDrivesOnTheFinerSamplesOfTheHost) {
  ChooseVehicle(world);
  world.PickTrack(kTurn);
  world.TypeSpacing("1,0");
  world.form.Cb_Verfahren.SetListIndex(1);
  const std::size_t calls = world.lisp_calls.size();
  Click();
  EXPECT_EQ(world.lisp_calls.size(), calls + 4);  // two walks: read and eval each
  EXPECT_TRUE(world.Boxes().empty());
  const std::int32_t n = m().SpurPunkte.UBound() + 1;
  ASSERT_GT(n, 20);
  EXPECT_TRUE(RowIsZero(m(), n - 1));

  // The same drive, given the samples the host gives at spacing 0.25.
  model::Model copy = m();
  path::TrackOptions finer;
  finer.spacing = 0.25;
  finer.locale = world.form.addin().locale();
  std::vector<model::PunktXY> samples = path::SampleCurve(
      *world.document,
      *std::dynamic_pointer_cast<host::Entity>(world.document->HandleToObject(kTurn)), finer);
  model::DriveExact(copy, samples, 4);
  // And on the stations alone: not the same where the straight meets the arc.
  model::Model coarse = m();
  model::DriveExact(coarse, {}, 1);
  bool differs = false;
  for (std::int32_t s = 0; s <= n - 2; ++s) {
    EXPECT_TRUE(RowsEqual(m(), copy.FzgPositionen, s)) << s;
    differs = differs || !RowsEqual(m(), coarse.FzgPositionen, s);
    const model::Point3 leit = model::LocalToWorld(m(), 1, 0, s);
    EXPECT_NEAR(leit.X, m().SpurPunkte(s).X, 1e-9);
    EXPECT_NEAR(leit.Y, m().SpurPunkte(s).Y, 1e-9);
    EXPECT_EQ(m().FzgPositionen(3, s).X, m().FzgPositionen(2, s).AhX);
  }
  EXPECT_TRUE(differs);
  EXPECT_TRUE(world.form.CMD_Diag_LW.Enabled());
}

// "Rückwärts" backs the combination the exact way, whatever the method combo says. Guided
// at the tractor's front axle, the tractor pushes its semi-trailer into the arc and the
// trailer folds: one notice names the station, the drive ends there.
TEST_F(Drive, BackingEndsAtAJackknifeWithANoticeNamingTheStation) {
  ChooseVehicle(world);
  world.Model().SpurFzg = 2;
  world.Model().FzgPunkte(2, 0) = {0.0, 0.0, "LP", ""};
  world.PickTrack(kTurn);
  world.TypeSpacing("0,5");
  world.form.Cx_Rueckwaerts.SetValue(host::CheckBox::kChecked);
  Click();
  ASSERT_EQ(world.Boxes().size(), 1u);
  const std::string box = world.Boxes().front();
  EXPECT_EQ(box.find("ZUVA - Hinweis: Hinweis: Einknicken an Station "), 0u) << box;
  EXPECT_EQ(box.find("Schrittverfahren"), std::string::npos) << box;
  const std::int32_t station = std::stoi(box.substr(box.find("Station ") + 8));
  ASSERT_GT(station, 0);
  ASSERT_LT(station, m().SpurPunkte.UBound() - 1);
  for (std::int32_t s = 0; s <= station; ++s) {
    const model::Point3 leit = model::LocalToWorld(m(), 2, 0, s);
    EXPECT_NEAR(leit.X, m().SpurPunkte(s).X, 1e-9) << s;
    EXPECT_NEAR(leit.Y, m().SpurPunkte(s).Y, 1e-9) << s;
  }
  EXPECT_TRUE(RowIsZero(m(), station + 1));
  EXPECT_TRUE(world.form.CMD_Diag_LW.Enabled());
}

// Backing with the guided point left at its default (unit 1 at length 1, width 0): the
// semi-trailer's axle is held on the track, its rear ahead along the tangent, and backs
// through the arc without folding. The model's guided point stays as chosen: unticked, the
// next drive is the step scheme's as before.
TEST_F(Drive, BackingWithTheDefaultGuidedPointHoldsTheLastDragAxleOnTheTrack) {
  ChooseVehicle(world);
  world.PickTrack(kTurn);
  world.TypeSpacing("0,5");
  world.form.Cx_Rueckwaerts.SetValue(host::CheckBox::kChecked);
  Click();
  EXPECT_TRUE(world.Boxes().empty());
  const std::int32_t n = m().SpurPunkte.UBound() + 1;
  const double d = m().FzgEinheiten(3).SchleppAbstand;
  for (std::int32_t s = 0; s <= n - 2; ++s) {
    const model::Point3 axle =
        model::LocalToWorld(m().FzgPositionen(3, s), model::FzgPunkt{d, 0.0, "", ""});
    EXPECT_NEAR(axle.X, m().SpurPunkte(s).X, 1e-9) << s;
    EXPECT_NEAR(axle.Y, m().SpurPunkte(s).Y, 1e-9) << s;
    // Local x points rearward: along the direction of travel, from the axle to the next
    // station.
    const model::PunktXY& next = m().SpurPunkte(s + 1);
    const double w = m().FzgPositionen(3, s).Winkel;
    EXPECT_GT(std::cos(w) * (next.X - axle.X) + std::sin(w) * (next.Y - axle.Y), 0.0) << s;
  }
  EXPECT_EQ(m().SpurFzg, 1);
  EXPECT_EQ(m().FzgPunkte(1, 0).X, 1.0);

  world.form.Cx_Rueckwaerts.SetValue(host::CheckBox::kUnchecked);
  Click();
  const auto reference = Reference(m());
  for (std::int32_t s = 0; s <= n - 2; ++s) EXPECT_TRUE(RowsEqual(m(), reference, s)) << s;
}

TEST_F(Drive, ShowsItsProgressOverTheComputedStations) {
  ChooseVehicle(world);
  world.PickTrack(kStraight);  // 11 points: stations 1 to 9 are stepped
  StatusLines status(world.form.Lb_Status);
  const int loops = world.message_loops;
  Click();
  const auto driving = LinesStartingWith(status.lines, "Fahren der Punkte");
  ASSERT_EQ(driving.size(), 9u);
  for (std::size_t i = 0; i < driving.size(); ++i) {
    EXPECT_EQ(driving[i], "Fahren der Punkte " + std::to_string(i) + " Punkte von 8 / 00:00:00");
  }
  EXPECT_EQ(status.lines.back(), ui::kStatusIdle);
  // One update per station lets the host's message loop run (and the conversion's own).
  EXPECT_GE(world.message_loops - loops, 9 + 1);
}

TEST_F(Drive, OfThreePointsStepsStationOneOnly) {
  ChooseVehicle(world);
  world.TypeSpacing("5");
  world.PickTrack(kStraight);
  ASSERT_EQ(m().SpurPunkte.Count(), 3u);
  EXPECT_EQ(world.form.Cb_Sp.Items(), (std::vector<std::string>{"0", "1"}));
  StatusLines status(world.form.Lb_Status);
  Click();
  EXPECT_EQ(LinesStartingWith(status.lines, "Fahren der Punkte"),
            std::vector<std::string>{"Fahren der Punkte 0 Punkte von 0 / 00:00:00"});
  EXPECT_FALSE(RowIsZero(m(), 1));
  EXPECT_TRUE(RowIsZero(m(), 2));
  EXPECT_TRUE(RowsEqual(m(), Reference(m()), 1));
}

TEST_F(Drive, WithoutStationDrawingDrawsNothing) {
  ChooseVehicle(world);
  world.PickTrack(kTurn);
  const std::int32_t before = Entities();
  const std::int32_t layers = world.document->Layers()->Count();
  Click();
  EXPECT_EQ(Entities(), before);
  EXPECT_EQ(world.document->Layers()->Count(), layers);
}

TEST_F(Drive, WithStationDrawingDrawsTwoAxisLinesPerStationOnTheAxisLayer) {
  ChooseVehicle(world);
  world.form.TXT_LayerNamePS[0].SetText("ZUVA_");
  world.form.Cx_draw.SetValue(host::CheckBox::kChecked);
  world.PickTrack(kStraight);
  const std::int32_t before = Entities();
  const std::int32_t layers = world.document->Layers()->Count();
  Click();

  const std::string layer = drawing::LayerName(world.form, "ZUVA_FZ_ACHS");
  ASSERT_EQ(layer, "ZUVA_FZ_ACHS");
  // Stations 0 to 9, each a chain and a red line.
  ASSERT_EQ(Entities() - before, 2 * 10);
  std::vector<std::int32_t> colours;
  for (std::int32_t i = before; i < Entities(); ++i) {
    const host::EntityPtr e = world.document->ModelSpace()->Item(i);
    EXPECT_EQ(e->ObjectName(), "AcDbPolyline");
    EXPECT_EQ(e->Layer(), layer);
    colours.push_back(e->Color());
  }
  for (std::size_t i = 0; i < colours.size(); i += 2) {
    EXPECT_EQ(colours[i], host::kColorByLayer);
    EXPECT_EQ(colours[i + 1], 1);
  }
  EXPECT_EQ(world.document->Layers()->Item(layer)->Color(), 21);
  EXPECT_EQ(world.document->ActiveLayer()->Name(), layer);
  // One layer more: the axis lines' own, not the diagram axes' layer.
  EXPECT_EQ(world.document->Layers()->Count(), layers + 1);
  EXPECT_THROW(world.document->Layers()->Item("ZUVA_DG_ACHS"), host::Error);
  // Station 9's chain runs through the coupling points of that station.
  const auto chain = std::dynamic_pointer_cast<host::LightweightPolyline>(
      world.document->ModelSpace()->Item(Entities() - 2));
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->Coordinates()[0], m().FzgPositionen(1, 9).AhX);
  EXPECT_EQ(chain->Coordinates()[1], m().FzgPositionen(1, 9).AhY);
}

// What ezdxf reads of a drawing (ezdxf_tracks.py check), or "" when it is not there.
std::string PeerCheck(const std::filesystem::path& file, const std::string& layer) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return "";
  const std::string command = std::string("/usr/bin/python3 '") + VELVOTRA_TRACK_PEER_SCRIPT +
                              "' check '" + file.string() + "' '" + layer + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

TEST_F(Drive, TheAxisLinesAreWhatEzdxfReadsInTheSavedDrawing) {
  ChooseVehicle(world);
  world.form.TXT_LayerNamePS[0].SetText("ZUVA_");
  world.form.Cx_draw.SetValue(host::CheckBox::kChecked);
  world.PickTrack(kStraight);
  Click();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velvotra-drive-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  world.document->SaveAs((folder / "driven.dxf").string());
  const std::string seen = PeerCheck(folder / "driven.dxf", "ZUVA_FZ_ACHS");
  std::filesystem::remove_all(folder);
  if (seen.empty()) GTEST_SKIP() << "ezdxf for /usr/bin/python3 (python3-ezdxf) is not installed";
  // Ten stations: ten chains of three vertices, ten red lines of two.
  EXPECT_EQ(seen, "audit 0 0 layer 21 lines 20 red 10 vertices 50\n");
}

TEST_F(Drive, WithoutATrackShowsTheNoticeAndFailsWithoutPoints) {
  ChooseVehicle(world);
  world.PickTrack(kCircle);  // picked, but no curve: the drive is on, the track empty
  ASSERT_TRUE(world.form.Cmd_drive.Enabled());
  Click();
  EXPECT_EQ(world.Boxes(),
            (std::vector<std::string>{"ZUVA - Hinweis: Objekt AcDbCircle nicht unterstuetzt",
                                      ": Die Spurpolylinie ist ungültig oder wurde gelöscht"}));
  EXPECT_EQ(world.Log().back(), "9/Subscript out of range");
  EXPECT_EQ(world.form.Lb_Status.Caption(), ui::kStatusIdle);  // never started
  EXPECT_FALSE(world.form.Cmd_Sp_Fzg_Alle.Enabled());
}

TEST_F(Drive, AfterAPickedCircleDrivesThePointsOfTheLastConversion) {
  ChooseVehicle(world);
  world.PickTrack(kStraight);
  world.PickTrack(kCircle);
  Click();
  Click();
  EXPECT_EQ(world.Boxes(),
            (std::vector<std::string>{"ZUVA - Hinweis: Objekt AcDbCircle nicht unterstuetzt",
                                      ": Die Spurpolylinie ist ungültig oder wurde gelöscht",
                                      ": Die Spurpolylinie ist ungültig oder wurde gelöscht"}));
  ASSERT_EQ(m().FzgPositionen.UBound(2), 10);
  EXPECT_TRUE(RowsEqual(m(), Reference(m()), 9));
  EXPECT_TRUE(world.form.Cmd_Sp_Fzg_Alle.Enabled());
}

TEST_F(Drive, OfAnErasedTrackLogsTheConversionAndDrivesTheLastPoints) {
  ChooseVehicle(world);
  world.PickTrack(kStraight);
  world.document->HandleToObject(kStraight);
  world.track->SpurObjekt->Delete();
  world.TypeSpacing("0,5");  // would give 21 points
  Click();
  const std::string erased =
      "FUNC(PLINE_to_POINTARRAY): " + std::to_string(host::errors::kObjectErased) +
      "/Object was erased";
  EXPECT_EQ(world.Log().back(), erased);
  EXPECT_EQ(m().SpurPunkte.Count(), 11u);
  EXPECT_EQ(m().FzgPositionen.UBound(2), 10);
  EXPECT_TRUE(world.windows.boxes().empty());
  // The reference stays: the next drive tries again.
  ASSERT_TRUE(world.track->SpurObjekt);
  const std::size_t logged = world.Log().size();
  Click();
  EXPECT_EQ(world.Log().size(), logged + 1);
  EXPECT_EQ(world.Log().back(), erased);
}

TEST_F(Drive, WithoutAVehicleFailsInTheResultTable) {
  world.PickTrack(kStraight);
  model::Cmd_drive_Click(world.form, *world.track);  // the button is off: called directly
  EXPECT_EQ(world.Log().back(), "9/Subscript out of range");
  EXPECT_FALSE(world.Model().FzgPositionen.IsAllocated());
  EXPECT_EQ(world.form.Lb_Status.Caption(), ui::kStatusIdle);
}

TEST_F(Drive, OfATrackOfOnePointFailsAtTheStartPlacement) {
  ChooseVehicle(world);
  world.TypeSpacing("20");
  world.PickTrack(kStraight);
  ASSERT_EQ(m().SpurPunkte.Count(), 1u);
  Click();
  EXPECT_EQ(world.Log().back(), "9/Subscript out of range");
  EXPECT_TRUE(RowIsZero(m(), 0));
  EXPECT_EQ(world.form.Lb_Status.Caption(), ui::kStatusIdle);
}

TEST_F(Drive, AFaultInAStepAtStationFiveKeepsStationsZeroToFourAndTheProgressLine) {
  ChooseVehicle(world);
  world.form.Cx_draw.SetValue(host::CheckBox::kChecked);
  // Points of an earlier conversion, one of them not a number: the step from station 5
  // towards it fails.
  model::Model& model = world.Model();
  const auto track = scenarios::Straight(11.0, 1.0);
  model.SpurPunkte.ReDim(0, static_cast<std::int32_t>(track.size() - 1));
  std::copy(track.begin(), track.end(), model.SpurPunkte.begin());
  model.SpurPunkte(6).X = std::nan("");
  const std::int32_t before = Entities();
  model::Cmd_drive_Click(world.form, *world.track);

  ASSERT_EQ(world.Log().size(), 1u);
  EXPECT_EQ(world.Log()[0], "6/Overflow");
  for (std::int32_t s = 0; s <= 4; ++s) EXPECT_FALSE(RowIsZero(model, s)) << s;
  for (std::int32_t s = 5; s <= model.SpurPunkte.UBound(); ++s) EXPECT_TRUE(RowIsZero(model, s));
  // The axis lines of stations 0 to 4 were drawn.
  EXPECT_EQ(Entities() - before, 2 * 5);
  EXPECT_EQ(world.form.Lb_Status.Caption(), "Fahren der Punkte 3 Punkte von 9 / 00:00:00");
  EXPECT_FALSE(world.form.Cmd_Sp_Fzg_Alle.Enabled());  // no cmds after a failure
}

TEST_F(Drive, OfASingleUnitWithStationDrawingDrawsTheRedLinesAlone) {
  scenarios::SetCombination(world.Model(), scenarios::SingleUnit(3.0));
  world.Model().FzgGewaehlt = ui::kTrue;
  world.form.Cx_draw.SetValue(host::CheckBox::kChecked);
  world.PickTrack(kStraight);
  const std::int32_t before = Entities();
  Click();
  EXPECT_EQ(Entities() - before, 10);
  EXPECT_EQ(world.Log().size(), 2u) << world.Log().back();
}

TEST_F(Drive, TheHandlerIsTheDialogsBerechnen) {
  ChooseVehicle(world);
  world.PickTrack(kStraight);
  ui::MainHandlers fresh;
  EXPECT_FALSE(fresh.Cmd_drive_Click);
  model::InstallHandlers(fresh);
  EXPECT_TRUE(fresh.Cmd_drive_Click);
  EXPECT_FALSE(fresh.CMD_SELECT_PLINE_Click);
  Click();
  EXPECT_TRUE(m().FzgPositionen.IsAllocated());
}

}  // namespace
