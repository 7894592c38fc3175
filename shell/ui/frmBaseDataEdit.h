#pragma once

#include "shell/BaseDataDict.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "基础数据对话框": adds and changes entries of one dictionary branch.
class TfrmBaseDataEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        ModeNone = 0, // nothing saved yet, or refused
        ModeNew = 1,  // a new entry being entered
        ModeEdit = 2, // an existing entry being edited
        ModeSaved = 3
    };

    // id 0: a new entry under the parent.
    TfrmBaseDataEdit(const QString& branchName, int parentId, const QString& parentCode, int id,
                     QWidget* parent = nullptr);
    ~TfrmBaseDataEdit() override;

    int CurrentMode() const { return m_mode; }
    // The id of the last entry saved; 0 when none was.
    int SavedId() const { return m_savedId; }
    bool AnySaved() const { return m_savedId > 0; }
    const TBaseDataDict::TEntry& Entry() const { return m_entry; }

    QLineEdit* CodeEdit() const { return m_code; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* ShortCodeEdit() const { return m_shortCode; }
    QSpinBox* ShowNoEdit() const { return m_showNo; }
    QCheckBox* StoppedBox() const { return m_stopped; }

    // "确定(&O)" and "应用(&A)": true when saved; the message is shown.
    bool Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startNew();
    void showEntry(const TBaseDataDict::TEntry& e);
    void updateShortCode();

    TBaseDataDict m_dict;
    int m_parentId;
    QString m_parentCode;
    int m_mode = ModeNone;
    int m_savedId = 0;
    TBaseDataDict::TEntry m_entry;
    QLineEdit* m_parentCodeEdit = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_shortCode = nullptr;
    QSpinBox* m_showNo = nullptr;
    QCheckBox* m_stopped = nullptr;
    QList<QWidget*> m_order;
};
