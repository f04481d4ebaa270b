/*
 * Two constant tables pair a control's name with the number of its language text, one for menu
 * captions and one for tool tips. They hold numbers only, so the words themselves are looked up
 * elsewhere by number. The menu table uses names with "mnu" in front, while the tool tip table
 * uses bare toolbar keys, apart from the search box.
 */
#pragma once

#include <QtGlobal>

#include <array>

// The language texts of a problem list window's menus and tool tips, by the
// name of the menu item, or the key of the toolbar button, they belong to; in
// the order in which the window sets them.
namespace ListWindowTexts {

struct Entry {
    // Points to a string literal, which lasts as long as the program; match it by its characters,
    // not by its address.
    const char* Control;
    qint32 Number;
};

// The size must follow the entries: one too many does not compile, but one too few leaves a last
// entry with a null Control and number 0. Each pop-up item has the number of its Edit menu twin,
// as mnuAssign and mnuEditPopUpAssign both have 3521, so the two read alike.
inline constexpr std::array<Entry, 62> MenuCaptions{{
    // File
    {"mnuFile", 5301}, {"mnuNewProject", 3148}, {"mnuOpenProject", 5302}, {"mnuFileCopyProblem", 5303},
    {"mnuFileCopyProblems", 5304}, {"mnuSaveProblemAsText", 5305}, {"mnuSaveProblemsAsText", 5306},
    {"mnuPrintProblem", 5307}, {"mnuPrintProblemsInList", 5308}, {"mnuPrintList", 5309}, {"mnuPrinterSetup", 5310},
    {"mnuFileConnect", 9833}, {"mnuExit", 9214},
    // Edit
    {"mnuEditQx", 5311}, {"mnuDelete", 5312}, {"mnuNew", 3520}, {"mnuAssign", 3521}, {"mnuPostpone", 3522},
    {"mnuInvestigate", 3523}, {"mnuResolve", 3524}, {"mnuVerify", 3525}, {"mnuFail", 3526}, {"mnuClose", 3113},
    {"mnuAppend", 3614}, {"mnuModify", 3527}, {"mnuViewGoto", 5313},
    // pop-up
    {"mnuEditPopUpDelete", 5312}, {"mnuEditPopUpAssign", 3521}, {"mnuEditPopUpPostpone", 3522},
    {"mnuEditPopUpInvestigate", 3523}, {"mnuEditPopUpResolve", 3524}, {"mnuEditPopUpVerify", 3525},
    {"mnuEditPopUpFail", 3526}, {"mnuEditPopUpClose", 3113}, {"mnuEditPopUpAppend", 3614},
    {"mnuEditPopUpModify", 3527},
    // View
    {"mnuView", 5314}, {"mnuViewNew", 5315}, {"mnuViewManage", 5010}, {"mnuViewOptions", 5316},
    {"mnuViewDefault", 5317},
    // Query
    {"mnuQuery", 5318}, {"mnuQueryNew", 5319}, {"mnuQueryManage", 4810}, {"mnuQueryRefresh", 5320},
    {"mnuQueryListAll", 4811},
    // Reports
    {"mnuReports", 5321}, {"mnuManageReports", 4900},
    // Tools
    {"mnuTools", 5322}, {"mnuHtmlReportGenerator", 5323}, {"mnuDatabaseRepairUtility", 5324},
    // Setup
    {"mnuSetup", 5325}, {"mnuSetupUsers", 5327}, {"mnuSetupProjects", 3147}, {"mnuSetupEmailNotification", 5329},
    {"mnuAdministrator", 5330}, {"mnuConfigureCurrentProject", 3149}, {"mnuManageProjectUsers", 3129},
    // Help
    {"mnuHelp", 3902}, {"mnuHelpContents", 5332}, {"mnuSupport", 5333}, {"mnuAbout", 3016},
}};

// Numbers do not always follow the order of the buttons: Fail has 3534, Close 3536 and Modify
// 3535.
inline constexpr std::array<Entry, 22> ToolTips{{
    {"NewProject", 3101}, {"OpenProject", 5414}, {"PrintList", 5413}, {"NewProblemReport", 5412},
    {"PrintProblemReport", 5411}, {"NewQuery", 5409}, {"RefreshQuery", 5408}, {"AssignmentQuery", 5407},
    {"SearchResults", 5419}, {"SearchText", 5410}, {"StartupQuery", 4807}, {"Assign", 3529}, {"Postpone", 3530},
    {"Investigate", 3531}, {"Resolve", 3532}, {"Verify", 3533}, {"Fail", 3534}, {"Close", 3536}, {"Append", 3614},
    {"Modify", 3535}, {"Goto", 5384}, {"cmbSearchText", 5398},
}};

} // namespace ListWindowTexts
