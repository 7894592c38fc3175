#pragma once

#include <QDialog>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TFram_SvrItemOperate;

// The edit window of one item ("项目信息"): a new item (state 1) or a
// stored one (state 2; 3 once saved). Service items carry their operation
// steps, products their stock panel.
class TfrmProductItemEdit : public QDialog
{
    Q_OBJECT
public:
    enum State
    {
        NewState = 1,
        EditState = 2,
        SavedState = 3
    };

    TfrmProductItemEdit(const QString& caption, int state, int itemId, int dataType, int defaultCategory,
                        QWidget* parent = nullptr);

    // Opens the window modally; answers the id of the item last saved (0
    // when nothing was saved).
    static int Edit(const QString& caption, int state, int itemId, int dataType, int defaultCategory,
                    QWidget* parent = nullptr);

    int State() const { return m_state; }
    int ItemId() const { return m_item.value(QStringLiteral("intID")).toInt(); }
    bool IsOpen() const { return m_open; }
    int LastSavedId() const { return m_lastSaved; }

    // "确定(&O)" and "应用(&A)": check, save (and close or start the next
    // new item); false when refused.
    bool Save(bool close);

    QLineEdit* CodeBox() const { return m_code; }
    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* ShortCodeBox() const { return m_shortCode; }
    QLineEdit* BarCodeBox() const { return m_barCode; }
    QLineEdit* PriceBox() const { return m_price; }
    QLineEdit* CostBox() const { return m_cost; }
    QComboBox* CategoryBox() const { return m_category; }
    TFram_SvrItemOperate* StepsFrame() const { return m_steps; }
    QGroupBox* StepsGroup() const { return m_stepsGroup; }
    QWidget* ProductPanel() const { return m_productPanel; }
    QWidget* GlobalCodeRow() const { return m_globalRow; }
    QCheckBox* NotSellBox() const { return m_notSell; }
    QComboBox* UnitBox() const { return m_unit; }
    QComboBox* UnitUpBox() const { return m_unitUp; }
    // The two "设置单位" buttons (base unit, purchase unit).
    QToolButton* UnitButton(int which) const { return m_unitButtons[which]; }

    // The unit dictionary editor (the base-data window on "单位"),
    // installed at start-up.
    static void SetUnitEditor(std::function<void()> editor);
    // "设置单位": the dictionary, then both unit lists read again with the
    // units chosen kept.
    void EditUnits();

    // Left with nothing selected and the caret at the start of a box answers
    // -1 (to the previous box), Right with the caret at the end +1; else 0.
    static int CaretStep(const QKeyEvent* key, const QObject* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    void startNew();
    void showItem();
    void collect();
    void followName();

    int m_state;
    int m_dataType;
    int m_defaultCategory;
    bool m_open = false;
    int m_lastSaved = 0;
    QVariantMap m_item;
    QToolButton* m_unitButtons[2] = {nullptr, nullptr};
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_shortCode;
    QLineEdit* m_barCode;
    QComboBox* m_category;
    QComboBox* m_unit;
    QLineEdit* m_price;
    QLineEdit* m_cost;
    QCheckBox* m_costPercent;
    QWidget* m_costRow;
    QLineEdit* m_gainRate;
    QLineEdit* m_remark;
    QWidget* m_globalRow;
    QLineEdit* m_globalCode;
    QGroupBox* m_stepsGroup;
    TFram_SvrItemOperate* m_steps;
    QWidget* m_productPanel;
    QComboBox* m_producer;
    QComboBox* m_provider;
    QComboBox* m_spec;
    QComboBox* m_model;
    QLineEdit* m_lower;
    QLineEdit* m_upper;
    QComboBox* m_unitUp;
    QLineEdit* m_rate;
    QLineEdit* m_area;
    QCheckBox* m_notSell;
    QWidget* m_morePanel;
    QComboBox* m_gainType;
    QLineEdit* m_gainValue;
    QLabel* m_gainUnit;
    QComboBox* m_gainTypeA;
    QLineEdit* m_gainValueA;
    QLabel* m_gainUnitA;
};
