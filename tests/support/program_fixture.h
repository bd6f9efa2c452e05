#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "setaside/form2.h"
#include "support/doubles.h"

namespace testing_support {

// The program started on a platform of doubles, in a temporary folder that is also the
// process's current directory at start-up.
template <class Platform>
class ProgramOn : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::current_path(dir.path());
        form = std::make_unique<quadrivo::Form1>(tp.platform);
        form->start();
        tp.loop.runAll();
    }

    void TearDown() override { form.reset(); }

    FakeBrowserEngine& imageView() { return tp.windows.engine(form->WebBrwI); }
    FakeBrowserEngine& thumbView() { return tp.windows.engine(form->WebBrwT); }

    // Chooses path in the open-file dialog under the given type and lets the loading
    // finish.
    void choose(const std::string& path, int typeIndex = 1) {
        tp.fileDialog.willChoose(path, typeIndex);
        form->menuFileScegli_Click();
        tp.loop.runAll();
    }

    std::vector<std::string> showList() const { return form->DoveShow.items().items(); }

    TempDir dir;
    Platform tp;
    std::unique_ptr<quadrivo::Form1> form;
};

// The program on the usual doubles.
using ProgramTest = ProgramOn<TestPlatform>;

}  // namespace testing_support
