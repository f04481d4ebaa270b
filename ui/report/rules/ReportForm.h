#pragma once

#include <QString>

#include <array>

// What saving reads of the report window, taken in one go: validation, the
// closing rules and the collected report work on it without widgets, and a
// save tried again starts from the window as the user left it, not from
// what an earlier try changed.
struct ReportForm {
    struct Box {
        QString Text;
        bool Enabled = false;
        bool operator==(const Box&) const = default;
    };
    Box Title;
    Box Originator;
    Box Priority;
    Box Investigator;
    Box Resolver;
    Box Verifier;
    QString StatusText;
    std::array<QString, 6> Hours; // estimated I, R, V, actual I, R, V
    QString Details;              // the details box's text
    // A text-or-choice slot: the field it holds (the Tag of its text box or
    // combo; empty for none), both controls' texts, the combo's entries, and
    // the label shown beside it (the field's label when the window was laid
    // out: the project may have lost the field since).
    struct Slot {
        QString Tag;
        QString Text;
        QString Combo;
        qint32 ComboItems = 0;
        QString Label;
        bool operator==(const Slot&) const = default;
    };
    std::array<Slot, 16> Slots;
    std::array<bool, 8> Checked{};
    double OrigDate = 0;
    // The same entries: nothing was typed or chosen in between.
    bool operator==(const ReportForm&) const = default;
};

// The controls validation sends the focus to.
// Hours: the box given as the slot (0 to 5, as ReportForm::Hours).
enum class ReportControl { Title, Originator, Priority, Investigator, Resolver, Verifier, Hours, SlotText, SlotCombo };
