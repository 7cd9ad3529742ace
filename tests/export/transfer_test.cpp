// The transfer to the companion drawing server: every element in its own call, in order,
// with its own indices, under the busy pointer; the dialog hidden exactly while the slider
// window is open ("QuickDraw"), never for the drawing command; no companion, no drive
// result and a failing call end with the normal pointer and a notice or a logged failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export_world.h"
#include "host/companion.h"
#include "host/error.h"
#include "ui/messages.h"

namespace {

// The recording companion, noting at each call whether the busy pointer is on and the
// dialog visible, and failing at the n-th call of one member when asked.
class ObservedCompanion : public host::RecordingCompanion {
 public:
  struct State {
    std::string member;
    bool busy;
    bool dialog_visible;
  };

  ObservedCompanion(const host::BatchWindowSystem& windows, const ui::F_MAIN& form)
      : windows_(windows), form_(form) {}

  void FailAt(std::string member, int nth) {
    fail_member_ = std::move(member);
    fail_nth_ = nth;
  }
  const std::vector<State>& states() const { return states_; }

  void mySpurClear(std::int32_t lo, std::int32_t hi) override {
    Note("mySpurClear");
    RecordingCompanion::mySpurClear(lo, hi);
  }
  void myFzSpAdd(double& x, double& y, double& w, double& r, double& weg, double& ax, double& ay,
                 std::int32_t& unit, std::int32_t& station) override {
    Note("myFzSpAdd");
    RecordingCompanion::myFzSpAdd(x, y, w, r, weg, ax, ay, unit, station);
    station = -7;  // a server that changes an index must not derail the transfer
  }
  void myFPAdd(double& x, double& y, std::string& kennung, std::string& zusatz, std::int32_t& unit,
               std::int32_t& point) override {
    Note("myFPAdd");
    RecordingCompanion::myFPAdd(x, y, kennung, zusatz, unit, point);
  }
  void CreateLayer(std::string_view a, std::int16_t ca, std::string_view b,
                   std::int16_t cb) override {
    Note("CreateLayer");
    RecordingCompanion::CreateLayer(a, ca, b, cb);
  }
  void ShowSliderForm() override {
    Note("ShowSliderForm");
    RecordingCompanion::ShowSliderForm();
  }

 private:
  void Note(const std::string& member) {
    states_.push_back({member, windows_.busy(), form_.Visible()});
    if (member == fail_member_ && --fail_nth_ == 0) {
      throw host::Error(host::errors::kMethodFailed, "Server call " + member + " failed");
    }
  }

  const host::BatchWindowSystem& windows_;
  const ui::F_MAIN& form_;
  std::string fail_member_;
  int fail_nth_ = 0;
  std::vector<State> states_;
};

class ExportTransfer : public ::testing::Test {
 protected:
  ExportTransfer() {
    world.addin.DrawServer = companion;
    world.addin.messages().MeldungsModus = ui::kRouteMessageBox;  // routed failures visible
  }

  std::vector<std::string> Expected(bool slider) const {
    std::vector<std::string> calls{"mySpurClear"};
    calls.insert(calls.end(), 101, "mySpurAdd");
    calls.push_back("myFzSpClear");
    calls.insert(calls.end(), 303, "myFzSpAdd");
    calls.push_back("myFzgClear");
    calls.insert(calls.end(), 3, "myFzgAdd");
    calls.push_back("myFPClear");
    calls.insert(calls.end(), 453, "myFPAdd");
    calls.push_back("CreateLayer");
    if (slider) calls.push_back("ShowSliderForm");
    return calls;
  }
  const host::RecordingCompanion::Call& Nth(const std::string& member, std::size_t n) const {
    std::size_t seen = 0;
    for (const auto& call : companion->calls()) {
      if (call.member == member && seen++ == n) return call;
    }
    throw std::runtime_error("no call " + member);
  }
  static std::vector<host::Variant> Args(std::vector<host::Variant> v) { return v; }

  export_test::World world;
  std::shared_ptr<ObservedCompanion> companion =
      std::make_shared<ObservedCompanion>(world.windows, *world.form);
};

TEST_F(ExportTransfer, QuickDrawSendsEveryElementInOrderAndHidesTheDialogAroundTheSlider) {
  world.Drive(101);
  world.form->TXT_LayerNamePS[0].SetText(" P1_");
  world.form->TXT_LayerNamePS[1].SetText("_A ");
  world.form->CMD_TransferDataToDraw.DoClick();

  ASSERT_EQ(companion->Members(), Expected(true));  // 866 calls, one element each
  const model::Model& m = world.addin.model();
  using host::Variant;
  EXPECT_EQ(Nth("mySpurClear", 0).arguments, Args({0, 100}));
  EXPECT_EQ(Nth("mySpurAdd", 100).arguments, Args({m.SpurPunkte(100).X, m.SpurPunkte(100).Y, 100}));
  EXPECT_EQ(Nth("myFzSpClear", 0).arguments, Args({1, 0, 3, 100}));
  // Unit-major: all stations of unit 1, then unit 2 ...
  const model::FzgPosition& p = m.FzgPositionen(2, 0);
  EXPECT_EQ(Nth("myFzSpAdd", 101).arguments,
            Args({p.X, p.Y, p.Winkel, p.Reserve, p.Weg, p.AhX, p.AhY, 2, 0}));
  EXPECT_EQ(Nth("myFzSpAdd", 302).arguments.back(), Variant(100));
  EXPECT_EQ(Nth("myFzgClear", 0).arguments, Args({1, 3}));
  EXPECT_EQ(Nth("myFzgAdd", 0).arguments.back(), Variant(1));
  EXPECT_EQ(Nth("myFzgAdd", 2).arguments.back(), Variant(3));
  EXPECT_EQ(Nth("myFPClear", 0).arguments, Args({1, 0, 3, 150}));
  const model::FzgPunkt& kp = m.FzgPunkte(1, 1);
  EXPECT_EQ(Nth("myFPAdd", 1).arguments, Args({kp.X, kp.Y, kp.Kennung, kp.Zusatz, 1, 1}));
  EXPECT_EQ(Nth("myFPAdd", 452).arguments, Args({0.0, 0.0, "", "", 3, 150}));  // empty ones too
  EXPECT_EQ(Nth("CreateLayer", 0).arguments, Args({"P1_SP_FZG_A", 50, "P1_FZ_MAXW_A", 1}));

  for (const auto& s : companion->states()) {
    const bool slider = s.member == "ShowSliderForm";
    EXPECT_EQ(s.busy, !slider) << s.member;
    EXPECT_EQ(s.dialog_visible, !slider) << s.member;
  }
  EXPECT_FALSE(world.windows.busy());
  EXPECT_TRUE(world.form->Visible());
  EXPECT_TRUE(world.windows.boxes().empty());
}

// The exact drive's positions go over as the step scheme's do: the same calls, each row
// as the table holds it.
TEST_F(ExportTransfer, SendsTheExactDrivesPositionsAsTheStepSchemes) {
  world.DriveExactly(101);
  world.form->CMD_TransferDataToDraw.DoClick();
  ASSERT_EQ(companion->Members(), Expected(true));
  const model::Model& m = world.addin.model();
  for (const std::int32_t u : {1, 2, 3}) {
    for (const std::int32_t s : {0, 60, 99, 100}) {
      const model::FzgPosition& p = m.FzgPositionen(u, s);
      EXPECT_EQ(Nth("myFzSpAdd", static_cast<std::size_t>((u - 1) * 101 + s)).arguments,
                Args({p.X, p.Y, p.Winkel, p.Reserve, p.Weg, p.AhX, p.AhY, u, s}))
          << u << " " << s;
    }
  }
  EXPECT_NE(m.FzgPositionen(3, 60).Winkel, 0.0);
  EXPECT_TRUE(world.windows.boxes().empty());
}

TEST_F(ExportTransfer, ForTheDrawingCommandTheDialogStaysAndNoSliderOpens) {
  world.Drive(101);
  EXPECT_TRUE(exporting::TransferDataToDraw(*world.form, false));
  EXPECT_EQ(companion->Members(), Expected(false));
  for (const auto& s : companion->states()) EXPECT_TRUE(s.dialog_visible) << s.member;
  EXPECT_FALSE(world.windows.busy());
}

// The transfer without the dialog: the engine on the same model, with the prefix and suffix
// as options, sends a second companion call for call what "QuickDraw" sent the first.
TEST_F(ExportTransfer, TheEngineWithoutTheDialogSendsWhatQuickDrawSends) {
  world.Drive(101);
  world.form->TXT_LayerNamePS[0].SetText(" P1_");
  world.form->TXT_LayerNamePS[1].SetText("_A ");
  world.form->CMD_TransferDataToDraw.DoClick();

  const auto engine_companion = std::make_shared<host::RecordingCompanion>();
  std::vector<std::string> reported;
  exporting::TransferOptions options;
  options.layer_prefix = " P1_";
  options.layer_suffix = "_A ";
  options.show_slider = true;
  options.report.notice = [&](std::string_view text) { reported.emplace_back(text); };
  options.report.failure = [&](std::string_view routine, int, std::string_view) {
    reported.emplace_back(routine);
  };
  EXPECT_TRUE(
      exporting::Transfer(world.addin.model(), engine_companion.get(), world.windows, options));

  ASSERT_EQ(engine_companion->calls().size(), companion->calls().size());
  for (std::size_t i = 0; i < companion->calls().size(); ++i) {
    EXPECT_EQ(engine_companion->calls()[i].member, companion->calls()[i].member) << i;
    EXPECT_EQ(engine_companion->calls()[i].arguments, companion->calls()[i].arguments) << i;
  }
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(world.windows.busy());

  // No companion and no drive result: the button's notices, nothing sent.
  engine_companion->Clear();
  EXPECT_FALSE(exporting::Transfer(world.addin.model(), nullptr, world.windows, options));
  world.addin.model().FzgPositionen = {};
  EXPECT_FALSE(
      exporting::Transfer(world.addin.model(), engine_companion.get(), world.windows, options));
  EXPECT_EQ(reported,
            (std::vector<std::string>{exporting::kNoCompanion, exporting::kNoDriveResult}));
  EXPECT_TRUE(engine_companion->calls().empty());
  EXPECT_TRUE(world.windows.boxes().empty());
}

TEST_F(ExportTransfer, WithoutACompanionOrADriveResultTheUserIsToldAndNothingIsSent) {
  world.Drive(101);
  world.addin.DrawServer.reset();
  world.form->CMD_TransferDataToDraw.DoClick();
  ASSERT_EQ(world.windows.boxes().size(), 1u);
  EXPECT_EQ(world.windows.boxes()[0].text, exporting::kNoCompanion);
  EXPECT_EQ(world.windows.boxes()[0].title, "ZUVA - Hinweis");

  world.addin.DrawServer = companion;
  world.addin.model().FzgPositionen = {};  // a vehicle chosen, no drive yet
  EXPECT_FALSE(exporting::TransferDataToDraw(*world.form, true));
  ASSERT_EQ(world.windows.boxes().size(), 2u);
  EXPECT_EQ(world.windows.boxes()[1].text, exporting::kNoDriveResult);
  EXPECT_TRUE(companion->calls().empty());
  EXPECT_FALSE(world.windows.busy());
  EXPECT_TRUE(world.form->Visible());
}

struct FailureCase {
  const char* member;
  int nth;
  std::size_t calls_made;  // including the failing one
};

class ExportTransferFailure : public ExportTransfer,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportTransferFailure, EndsTheTransferWithTheNormalPointerAndLogsTheFailure) {
  world.Drive(101);
  companion->FailAt(GetParam().member, GetParam().nth);
  world.form->CMD_TransferDataToDraw.DoClick();
  EXPECT_EQ(companion->states().back().member, GetParam().member);
  const std::vector<std::string> expected = Expected(true);
  const std::vector<std::string> made = companion->Members();
  // The failing call itself was not recorded: it threw before the recording.
  EXPECT_EQ(made, std::vector<std::string>(
                      expected.begin(),
                      expected.begin() + static_cast<std::ptrdiff_t>(GetParam().calls_made - 1)));
  EXPECT_FALSE(world.windows.busy());
  EXPECT_TRUE(world.form->Visible());
  ASSERT_EQ(world.windows.boxes().size(), 1u);
  EXPECT_EQ(world.windows.boxes()[0].text,
            ui::FuncMessage("TransferDataToDraw", host::errors::kMethodFailed,
                            std::string("Server call ") + GetParam().member + " failed"));
}

// The transfer without the dialog: the engine, given the failing companion, the prefix and
// suffix and a stand-in for the dialog's visibility, makes the same calls up to the
// failing one, reports the failure the button logs and leaves the normal pointer.
TEST_P(ExportTransferFailure, TheEngineReportsTheFailureTheButtonLogs) {
  world.Drive(101);
  companion->FailAt(GetParam().member, GetParam().nth);
  std::vector<std::string> failures;
  std::vector<bool> dialog;
  exporting::TransferOptions options;
  options.show_slider = true;
  options.show_dialog = [&](bool visible) { dialog.push_back(visible); };
  options.report.notice = [&](std::string_view text) { ADD_FAILURE() << "notice " << text; };
  options.report.failure = [&](std::string_view routine, int number, std::string_view description) {
    failures.push_back(ui::FuncMessage(routine, number, description));
  };
  EXPECT_FALSE(exporting::Transfer(world.addin.model(), companion.get(), world.windows, options));

  const std::vector<std::string> expected = Expected(true);
  EXPECT_EQ(companion->Members(),
            std::vector<std::string>(
                expected.begin(),
                expected.begin() + static_cast<std::ptrdiff_t>(GetParam().calls_made - 1)));
  EXPECT_EQ(failures, std::vector<std::string>{ui::FuncMessage(
                          "TransferDataToDraw", host::errors::kMethodFailed,
                          std::string("Server call ") + GetParam().member + " failed")});
  // The dialog is hidden only around the slider window, and shown again after its failure.
  EXPECT_EQ(dialog,
            GetParam().calls_made == 866 ? (std::vector<bool>{false, true}) : std::vector<bool>{});
  EXPECT_FALSE(world.windows.busy());
  EXPECT_TRUE(world.windows.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, ExportTransferFailure,
                         ::testing::Values(FailureCase{"mySpurClear", 1, 1},
                                           FailureCase{"myFzSpAdd", 5, 1 + 101 + 1 + 5},
                                           FailureCase{"CreateLayer", 1, 865},
                                           FailureCase{"ShowSliderForm", 1, 866}));

}  // namespace
