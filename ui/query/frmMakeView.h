#pragma once

#include "ui/query/rules/ViewBuilderRules.h"

#include <QDialog>

#include <array>
#include <memory>

class ComboBox;
class ListBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class clsProjectConfiguration;
class clsView;

// The view builder: the fields the list shows as columns and their order, up
// to three sort fields with directions, and the view's name; the column
// widths follow from the list window's width at OK. Opened for a new view by
// the list window's New View command and for a saved view by Manage Views;
// the caption tells the two modes apart. Tag is "OK" after an edit's OK.
class frmMakeView : public QDialog {
    Q_OBJECT
public:
    explicit frmMakeView(QWidget* parent = nullptr);

    QString Tag;

    QLabel* Label3 = nullptr; // name label
    QLineEdit* txtViewName = nullptr;
    QLabel* Label1 = nullptr;
    ListBox* lstInView = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QLabel* Label2 = nullptr;
    ListBox* lstNotInView = nullptr;
    std::array<QLabel*, 3> cmbSort{};       // the labels of the sort boxes
    std::array<ComboBox*, 3> cmbSortField{};
    std::array<QRadioButton*, 3> optAscending{};
    std::array<QRadioButton*, 3> optDescending{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Fills the window from a view (the default view for a new one).
    void LoadView(const std::shared_ptr<clsView>& udtView);
    void AddToViewList();
    void DeleteFromViewList();
    // Replaces a saved view by another: its place, its file, the start-up
    // view and the saved queries that name it.
    static bool ReplaceView(const QString& strViewToReplace, const std::shared_ptr<clsView>& udtReplacementView);

    // Opens the builder for a new view over a list window, as the New View
    // command does, starting from the layout given.
    static void ShowForNewView(QWidget* over, const std::shared_ptr<clsView>& layout);

    void cmdUp_Click();
    void cmdDown_Click();
    void lstInView_Click();
    void cmbSortField2_Click();
    void cmbSortField3_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void reject() override;

private:
    void Form_Load();
    void sortBoxClick(int box);
    bool isNewMode() const;
    ViewBuilderRules::Input readInput() const;

    std::shared_ptr<clsProjectConfiguration> mudtProjectConfiguration;
    std::shared_ptr<clsView> mudtView;
    bool mblnInSortClick = false;
};
