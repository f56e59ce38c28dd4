// SPDX-License-Identifier: GPL-2.0-or-later
// The test programs of the choosers and the settings dialogs: a drive tree
// and a PM application, set up once before the first test.
#include <gtest/gtest.h>

#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"

namespace {

class DialogEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        dialogtest::setUpDriveTree();
        dialogtest::initPm();
    }
    void TearDown() override
    {
        dialogtest::endPm();
        dialogtest::removeDriveTree();
    }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new DialogEnvironment);

} // namespace
