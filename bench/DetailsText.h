// Details text for the report window's benchmarks: paragraphs with an item
// after every few, the items written into the report as the server gives them.
#pragma once

#include "model/report/clsProblemReport.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace benchdata {

// AttachmentsFirst honours both counts; InTurn alternates, starting with an attachment, and uses
// just their sum.
enum class ItemOrder { AttachmentsFirst, InTurn };

// Returns more than the asked number of characters and adds each item to the report as its text is
// appended, so report and text belong together. At most one item follows a paragraph: ask for more
// items than paragraphs and fewer are made.
inline QString detailsWithItems(qint32 bytes, clsProblemReport& report, int attachments, int hyperlinks,
                                ItemOrder order = ItemOrder::AttachmentsFirst)
{
    const QString paragraph = QStringLiteral(
        "The list shows the wrong row after a refresh when the view sorts by a date; the second sort field is "
        "not applied until the query runs again.\r\n");
    const int items = attachments + hyperlinks;
    const int paragraphs = int(bytes / paragraph.size()) + 1;
    // 32,768 characters and 32 items give 231 paragraphs of 142 characters and a step of 7.
    // Without the two lower bounds, no items or a step of 0 would divide by zero.
    const int step = std::max(1, paragraphs / std::max(1, items));
    QString text;
    text.reserve(bytes + 64 * 1024);
    int made = 0;
    for (int i = 0; i < paragraphs; ++i) {
        text += paragraph;
        if (i % step != 0 || made >= items)
            continue;
        // Taken before the item's text is appended, so it is the position of that text's first
        // character.
        const qint32 start = qint32(text.size());
        const bool attachment = order == ItemOrder::InTurn ? made % 2 == 0 : made < attachments;
        if (attachment) {
            auto a = std::make_shared<clsAttachment>();
            a->setDisplayName(QStringLiteral("trace%1.log").arg(made));
            a->setFilename(a->DisplayName());
            a->setStart(start);
            text += a->DisplayName();
            report.Attachments.Add(a);
        } else {
            auto h = std::make_shared<clsHyperlink>();
            h->setLinkText(QStringLiteral("ticket %1").arg(made));
            h->setUrl(QStringLiteral("http://tracker.example.com/%1").arg(made));
            h->setStart(start);
            text += h->LinkText();
            report.Hyperlinks.Add(h);
        }
        text += QStringLiteral("\r\n");
        ++made;
    }
    return text;
}

} // namespace benchdata
