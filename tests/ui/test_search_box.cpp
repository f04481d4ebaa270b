// The search box's history: each text once, the most recent first, and the
// box keeps the text typed.
#include "core/gui/ComboBox.h"
#include "tests/support/PrintQt.h"
#include "ui/list/rules/ListSearch.h"

#include <gtest/gtest.h>

namespace {

TEST(ListSearch, HistoryKeepsEachTextOnceMostRecentFirst)
{
    ComboBox box;
    box.setEditable(true);
    const auto search = [&](const QString& text) {
        box.setEditText(text);
        ListSearch::UpdateSearchChoices(box, box.currentText());
    };
    search("printer");
    search(" printer ");
    search("Printer");
    search("printer");
    QStringList items;
    for (qint32 i = 0; i < box.ListCount(); ++i)
        items << box.List(i);
    EXPECT_EQ(items, QStringList({"printer", "Printer", " printer "}));
    EXPECT_EQ(box.currentText(), "printer"); // the box keeps its text
    EXPECT_EQ(box.ListIndex(), -1);
}

} // namespace
