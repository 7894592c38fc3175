#include "cards/ui/Fram_SelFundModeSet.h"

#include "cards/ui/fm_AvailableCardSufficientSetting.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <exception>

TFram_SelFundModeSet::TFram_SelFundModeSet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_SelFundModeSet"));
    C_SelFundModeSet = new QComboBox(this);
    C_SelFundModeSet->setObjectName(QStringLiteral("C_SelFundModeSet"));
    btnSelFundModeSet = new QPushButton(QStringLiteral("模式"), this);
    btnSelFundModeSet->setObjectName(QStringLiteral("btnSelFundModeSet"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("存款模式"), this));
    lay->addWidget(C_SelFundModeSet, 1);
    lay->addWidget(btnSelFundModeSet);
    connect(C_SelFundModeSet, &QComboBox::activated, this, &TFram_SelFundModeSet::Select);
    connect(btnSelFundModeSet, &QPushButton::clicked, this, &TFram_SelFundModeSet::EditSplit);
}

void TFram_SelFundModeSet::Init(int cardId, int saleType, int cardTypeId)
{
    m_lines.clear();
    m_cardId = cardId;
    m_saleType = saleType;
    m_cardTypeId = cardTypeId;
    C_SelFundModeSet->clear();
    setVisible(saleType == 3);
    if (saleType != 3)
        return;
    C_SelFundModeSet->addItem(QStringLiteral("默认存款模式"), 0);
    if (cardTypeId > 0) {
        TPickList modes;
        dm_DAO->FillFundModeList(modes, cardTypeId);
        for (int i = 0; i < modes.count(); ++i)
            C_SelFundModeSet->addItem(modes.textAt(i), modes.idAt(i));
    }
    Select(0);
}

void TFram_SelFundModeSet::SetReadOnly(bool readOnly)
{
    C_SelFundModeSet->setEnabled(!readOnly);
    btnSelFundModeSet->setEnabled(!readOnly);
}

int TFram_SelFundModeSet::SelectedFundModeId() const
{
    return C_SelFundModeSet->currentIndex() < 0 ? 0 : C_SelFundModeSet->currentData().toInt();
}

void TFram_SelFundModeSet::Select(int index)
{
    if (index < 0 || index >= C_SelFundModeSet->count())
        return;
    C_SelFundModeSet->setCurrentIndex(index);
    m_lines.clear();
    const int mode = SelectedFundModeId();
    try {
        if (mode > 0)
            dm_DAO->GetFundModeSplit(mode, m_lines, &m_paid, &m_total);
        else if (m_cardTypeId > 0)
            dm_DAO->GetCardTypeOpeningSplit(m_cardTypeId, m_lines, &m_paid, &m_total);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    if (OnFundModeChanged)
        OnFundModeChanged(mode, m_paid, m_total);
}

void TFram_SelFundModeSet::EditSplit()
{
    if (Tfm_AvailableCardSufficientSetting::Execute(m_cardId, m_cardTypeId, m_lines, m_paid, m_total,
                                                    AdjustRight ? AdjustRight() : false) &&
        OnFundModeChanged)
        OnFundModeChanged(SelectedFundModeId(), m_paid, m_total);
}
