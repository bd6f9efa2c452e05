// The key table: which command each key runs, what every key does around it, and the
// accelerator box written from the same rows.
#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/failure.h"
#include "support/doubles.h"

namespace {

using quadrivo::Keyboard;

// Records the commands in the order the keys run them; a named command can be made to
// fail.
class RecordingCommands : public quadrivo::KeyCommands {
  public:
    void stepForward() override { record("menuSAvanti_Click"); }
    void stepBack() override { record("menuSIndietro_Click"); }
    void toggleFullScreen() override { record("menuFit_Click"); }
    void originalSize() override { record("menuSNormale_Click"); }
    void zoomIn() override { record("menuSPiu_Click"); }
    void zoomOut() override { record("menuSMeno_Click"); }
    void sposta(int keyCode) override { record("sposta " + std::to_string(keyCode)); }
    void rebuildThumbsPage() override { record("BuildThumbsPage"); }
    void setThumbsRescroll(bool on) override { record(on ? "rescroll on" : "rescroll off"); }
    void reloadThumbStrip() override { record("reloadThumbStrip"); }
    void writeThumbsPage() override { record("writeThumbsPage"); }
    void findCurrentThumb() override { record("findCurrentThumb"); }

    std::vector<std::string> calls;
    std::string failing;

  private:
    void record(const std::string& call) {
        calls.push_back(call);
        if (call == failing) {
            throw forms::Failure(call);
        }
    }
};

class KeyTable : public ::testing::Test {
  protected:
    forms::Window window{"Form1"};
    forms::MenuItem menuHelp{&window, nullptr, "menuHelp", "?"};
    forms::MenuItem menuHelpRegole{&window, &menuHelp, "menuHelpRegole", "Istruzioni generali"};
    forms::TextBox Tastiera{&window, nullptr, "Tastiera"};
    forms::TextBox DoveShowEdit{&window, nullptr, "DoveShow"};
    forms::Button elsewhere{&window, nullptr, "ChiudiRisoluzione"};
    testing_support::ScriptedMessageBox messages;
    RecordingCommands commands;
    Keyboard keyboard{window, menuHelpRegole, Tastiera, messages, commands};
};

std::vector<std::string> kCullingSequence(int code) {
    return {"rescroll off",     "sposta " + std::to_string(code),
            "BuildThumbsPage",  "rescroll on",
            "reloadThumbStrip", "writeThumbsPage"};
}

TEST_F(KeyTable, EachKeyRunsItsCommandAndHandsTheFocusBack) {
    using namespace forms::keys;
    struct Case {
        int code;
        int shift;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {kEnter, 0, {"rescroll off", "menuSAvanti_Click"}},
        {kBackspace, 0, {"rescroll off", "menuSIndietro_Click"}},
        {kEscape, 0, {"rescroll off", "menuFit_Click"}},
        {kDigit0, 0, {"rescroll off", "menuSNormale_Click"}},
        {kNumpad0, 0, {"rescroll off"}},  // the keypad 0 is not the original size
        {kNumpadPlus, 0, {"rescroll off", "menuSPiu_Click"}},
        {kPlus, 0, {"rescroll off", "menuSPiu_Click"}},
        {kPlus, kShiftMask, {"rescroll off", "menuSPiu_Click"}},  // "+" typed with Shift
        {kNumpadMinus, 0, {"rescroll off", "menuSMeno_Click"}},
        {kMinus, 0, {"rescroll off", "menuSMeno_Click"}},
        {'A', 0, kCullingSequence(65)},
        {'A', kShiftMask, kCullingSequence(65)},
        {'A', kCtrlMask | kAltMask, kCullingSequence(65)},
        {'Z', 0, kCullingSequence(90)},
        {'Z', kShiftMask, kCullingSequence(90)},
        {'Q', 0, {"rescroll off", "findCurrentThumb"}},
        {'Q', kShiftMask, {"rescroll off", "findCurrentThumb"}},
        {'B', 0, {"rescroll off"}},
        {kF1, 0, {"rescroll off"}},      // the menus own F1 to F3
        {kF1 + 1, 0, {"rescroll off"}},  // F2
        {0, 0, {"rescroll off"}},        // a key without a code
        {quadrivo::kNoKey, 0, {"rescroll off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.code) + " shift " + std::to_string(c.shift));
        commands.calls.clear();
        elsewhere.setFocus();
        Tastiera.setText("a");
        keyboard.Form_KeyDown(c.code, c.shift);
        EXPECT_EQ(commands.calls, c.calls);
        EXPECT_TRUE(Tastiera.hasFocus());
        EXPECT_EQ(Tastiera.text(), "");
    }
}

// Which focused control makes A and Z letters rather than culls: the fields that take
// typed text, not the focus keeper, not a list or a drop-down list. From a field only the
// keys that type nothing (Enter here) act, and they hand the focus to Tastiera.
TEST_F(KeyTable, AAndZCullOnlyWhenTheKeyDoesNotGoToATextField) {
    forms::ComboBox editableCombo{&window, nullptr, "DoveShow"};
    forms::ComboBox dropDownList{&window, nullptr, "Pausa"};
    dropDownList.setStyle(forms::ComboBox::Style::DropDownList);
    forms::ListBox list{&window, nullptr, "ListSI"};
    struct Case {
        forms::Control* focused;
        bool culls;
    };
    const std::vector<Case> cases = {
        {&Tastiera, true}, {&elsewhere, true},      {&dropDownList, true},
        {&list, true},     {&editableCombo, false}, {&DoveShowEdit, false},
    };
    for (const Case& c : cases) {
        for (int code : {'A', 'Z'}) {
            SCOPED_TRACE(c.focused->name() + " " + static_cast<char>(code));
            commands.calls.clear();
            c.focused->setFocus();
            keyboard.Form_KeyDown(code, 0);
            EXPECT_EQ(commands.calls,
                      c.culls ? kCullingSequence(code) : std::vector<std::string>{"rescroll off"});
            // A letter typed into a field leaves the focus there for the rest of the word.
            EXPECT_EQ(Tastiera.hasFocus(), c.culls);
        }
        commands.calls.clear();
        c.focused->setFocus();
        keyboard.Form_KeyDown(forms::keys::kEnter, 0);
        EXPECT_EQ(commands.calls, (std::vector<std::string>{"rescroll off", "menuSAvanti_Click"}));
        EXPECT_TRUE(Tastiera.hasFocus());
        // The zoom keys and the 0 type into a field as well, where they zoom nothing.
        commands.calls.clear();
        c.focused->setFocus();
        keyboard.Form_KeyDown(forms::keys::kMinus, 0);
        EXPECT_EQ(commands.calls,
                  c.culls ? (std::vector<std::string>{"rescroll off", "menuSMeno_Click"})
                          : std::vector<std::string>{"rescroll off"});
    }
}

TEST_F(KeyTable, AFailedStepIsSkippedAndTheRestRuns) {
    commands.failing = "sposta 90";
    keyboard.Form_KeyDown('Z', 0);
    // A deletion the file system refused still rebuilds and reloads the strip.
    EXPECT_EQ(commands.calls, kCullingSequence(90));

    commands.calls.clear();
    commands.failing = "menuSAvanti_Click";
    DoveShowEdit.setFocus();
    keyboard.Form_KeyDown(forms::keys::kEnter, 0);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"rescroll off", "menuSAvanti_Click"}));
    EXPECT_TRUE(Tastiera.hasFocus());
}

TEST_F(KeyTable, EveryKeyIsIgnoredWhileTheInstructionsAreShown) {
    menuHelpRegole.setChecked(true);
    DoveShowEdit.setFocus();
    Tastiera.setText("a");
    for (int code = 0; code < 256; ++code) {
        keyboard.Form_KeyDown(code, 0);
        keyboard.Form_KeyDown(code, forms::keys::kShiftMask);
    }
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_TRUE(DoveShowEdit.hasFocus());  // not even the focus moves
    EXPECT_EQ(Tastiera.text(), "a");
}

TEST_F(KeyTable, AcceleratorBoxListsTheKeysExactly) {
    const std::vector<std::string> lines = {
        "                     (anche in minuscolo)",
        "Invio         = Avanti e toglie la Pausa",
        "<---          = Indietro e mette in Pausa",
        "clic            = (sull'immagine) mette/toglie Pausa",
        "ESC          = Tutto Schermo/Schermo Normale",
        "+              = Ingrandisci del 10%",
        " -              = Riduci del 10%",
        "0              = Torna a Dimensioni originali Immagine",
        "A              = Cancella dallo Show questa Immagine",
        "Z              = Cancella dal Disco questa Immagine",
        "Q             = Cerca l' 'Anteprima' di questa Immagine",
        "F1            = Mostra/nascondi 'Istruzioni'",
        "F2            = Mostra/nascondi 'Anteprime'",
        "F3            = Mostra 'Liste Accantonamenti'",
    };
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        expected += (i == 0 ? "" : "\r\n") + lines[i];
    }

    keyboard.menuHelpAcc_Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    const platform::MessageRequest& box = messages.shown[0];
    EXPECT_EQ(box.title, "                  ACCELERATORI");
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(box.icon, platform::MessageIcon::None);
    EXPECT_EQ(box.owner, &window);
    EXPECT_TRUE(commands.calls.empty());
}

}  // namespace
