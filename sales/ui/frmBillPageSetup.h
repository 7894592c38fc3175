#pragma once

#include <QDialog>
#include <QPageLayout>

class QDoubleSpinBox;

// The page setup of the bill preview: the paper's width and height and the
// four margins, in millimetres. A bill's paper is mostly of its own size (a
// 58 mm roll, 22 × 14 cm), which the setup keeps as it is unless changed.
class TfrmBillPageSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBillPageSetup(const QPageLayout& layout, QWidget* parent = nullptr);

    // Shows the setup of the layout modally; true, with the layout set,
    // when it was confirmed.
    static bool Edit(QPageLayout& layout, QWidget* parent = nullptr);

    // The paper and margins as typed.
    QPageLayout Layout() const;
    void accept() override;

    QDoubleSpinBox* edtWidth = nullptr;
    QDoubleSpinBox* edtHeight = nullptr;
    QDoubleSpinBox* edtTop = nullptr;
    QDoubleSpinBox* edtBottom = nullptr;
    QDoubleSpinBox* edtLeft = nullptr;
    QDoubleSpinBox* edtRight = nullptr;

private:
    QString m_name;
};
