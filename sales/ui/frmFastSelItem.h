#pragma once

#include "sales/FastSelItemSearch.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The quick item picker (项目选择): the cashier types a few letters of an
// item's code, name or short code and picks it from the list as it
// narrows. Made for each pick and freed when the pick returns.
class TfrmFastSelItem : public QDialog
{
    Q_OBJECT
public:
    // dataType 0: services ("服务选择"), else products ("商品选择").
    explicit TfrmFastSelItem(int dataType, QWidget* parent = nullptr);

    // Shows the picker modally with the key and returns the picked item's
    // id, 0 when it closed without a pick. The window opens centred on the
    // screen; left and top are where the caller would have it.
    static int PickItem(const QString& key, int dataType, int left, int top, QWidget* parent = nullptr);

    void SetKey(const QString& key);
    QString Key() const { return m_key; }
    const QList<TFastSelItemSearch::TRow>& Rows() const { return m_rows; }
    QTableWidget* Grid() const { return m_grid; }
    // The picked item; 0 until a pick.
    int PickedId() const { return m_picked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void search();
    void pick();

    int m_dataType = 0;
    QString m_key;
    QList<TFastSelItemSearch::TRow> m_rows;
    int m_picked = 0;
    QLabel* m_keyLabel = nullptr;
    QTableWidget* m_grid = nullptr;
};
