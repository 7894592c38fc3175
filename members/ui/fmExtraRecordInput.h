#pragma once

#include <QDialog>
#include <QFont>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStandardItemModel;

// A picture field of the form: its record field, the picture size and the
// control showing it.
struct TImageFieldInfo
{
    QString FieldName;
    int Width = 0;
    int Height = 0;
    QLabel* Image = nullptr;
};

// "附属记录输入": the form of one extra record. The list window builds it
// per category: Bind sizes the editing area, AddFieldControl lays out one
// label and control per field in a grid of columns and rows. EditRecord
// shows a row of the list's record table; "保存记录" hands the record to
// OnPost (the list writes it) and then puts it into the row. Pictures go
// into the image store as soon as they are chosen; files that no saved
// record names are deleted when the form closes.
class Tfm_ExtraRecordInput : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_ExtraRecordInput(QWidget* owner = nullptr);

    // The record table and the editing area of areaWidth x areaHeight laid
    // out in the given number of columns.
    void Bind(QStandardItemModel* records, int areaWidth, int areaHeight, int columns);
    void AddFieldControl(int fieldId, int kind, int imageHeight, int imageWidth, const QString& items,
                         const QString& unit, const QString& fieldName, const QString& label);
    // Shows the row modally; true when it was saved. A row whose intID is 0
    // is a new record.
    bool EditRecord(int row, bool canSave);

    // Writes the record (intID 0 for a new one; it sets the id). Raises
    // with the message to show when the write fails.
    std::function<void(QVariantMap& record)> OnPost;

    // ---- parts of the form ----
    QWidget* FieldControl(const QString& fieldName) const { return m_controls.value(fieldName); }
    QLabel* FieldLabel(const QString& fieldName) const { return m_labels.value(fieldName); }
    QLabel* UnitLabel(const QString& fieldName) const { return m_units.value(fieldName); }
    QScrollArea* EditArea() const { return ScrollBox_Input; }
    QLineEdit* CreateTimeEdit() const { return DBEdit_CreateTime; }
    QPushButton* SaveButton() const { return Btn_Save; }
    QPushButton* CancelButton() const { return Btn_Cancel; }
    QWidget* FirstControl() const { return m_firstControl; }
    int RowCount() const { return m_rows; }
    const QList<TImageFieldInfo>& Pictures() const { return m_pictures; }
    QStringList PendingImages() const { return m_pending; }
    // The value being edited.
    QVariant Value(const QString& fieldName) const { return m_record.value(fieldName); }

    // ---- commands ----
    void Save();
    void LoadPictureFile(int index);
    // Stores the picture file for the picture field (what "文件" does once
    // a file is chosen).
    void UsePictureFile(int index, const QString& filePath);
    void CapturePicture(int index);
    void ClearPicture(int index);

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A field's control and the width it takes in its row.
    struct TFieldControl
    {
        QWidget* control = nullptr;
        int width = 0;
    };
    TFieldControl addTextField(const QString& fieldName, const QString& items, int left, int y);
    TFieldControl addNumberField(const QString& fieldName, int left, int y);
    TFieldControl addDateField(const QString& fieldName, int left, int y);
    TFieldControl addMemoField(const QString& fieldName, int left, int y);
    TFieldControl addCheckListField(int fieldId, int kind, const QString& items, const QString& fieldName,
                                    int left, int y);
    TFieldControl addPictureField(int fieldId, int imageHeight, int imageWidth, const QString& fieldName,
                                  int left, int y);
    void NewRow();
    void GrowRow(int height);
    void Track(QWidget* control, const QString& fieldName, int kind);
    void SetValue(const QString& fieldName, const QVariant& value);
    void ShowValues();
    void ShowPicture(const TImageFieldInfo& info, const QString& name);
    void UsePicture(int index, const QString& name);
    void RefreshSaveButton();

    enum State
    {
        Browse,
        Edit,
        Insert
    };

    QStandardItemModel* m_records = nullptr;
    int m_row = -1;
    QVariantMap m_record;
    State m_state = Browse;
    bool m_loading = false;
    bool m_canSave = false;
    bool m_saved = false;
    bool m_cancelled = false;

    // layout
    int m_leftMargin = 10;
    int m_rightReserve = 16;
    int m_currentTop = 10;
    int m_currentColumn = 0;
    int m_rowHeight = 0;
    int m_rows = 0;
    int m_columns = 1;
    int m_areaWidth = 400;
    QWidget* m_firstControl = nullptr;
    QFont m_fieldFont;

    QMap<QString, QWidget*> m_controls;
    QMap<QString, QLabel*> m_labels;
    QMap<QString, QLabel*> m_units;
    QMap<QString, int> m_kinds;
    QList<QListWidget*> m_checkLists;
    QList<TImageFieldInfo> m_pictures;
    QStringList m_pending;

    QLineEdit* DBEdit_CreateTime;
    QScrollArea* ScrollBox_Input;
    QWidget* m_area;
    QWidget* Panel_Top;
    QWidget* Panel_Bottom;
    QPushButton* Btn_Save;
    QPushButton* Btn_Cancel;
};
