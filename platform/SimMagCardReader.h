#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// A simulated magnetic-stripe reader that types like a keyboard. A person
// trying the program without a reader writes a card's track text into the
// file "SimMagCardSwipe.txt" in the program folder: the reader takes the
// file away and types ';', the text (its first line), '?' and, when set up
// to, Enter into the window that has the keyboard focus, all at once as a
// real reader does.
class TSimMagCardReader : public QObject
{
    Q_OBJECT
public:
    static QString SwipeFileName() { return QStringLiteral("SimMagCardSwipe.txt"); }

    TSimMagCardReader(const QString& programFolder, bool sendsEnter, QObject* parent = nullptr);

    // Types one swipe of the track text now.
    static void Swipe(const QString& track, bool sendsEnter);

private:
    void Look();

    QString m_file;
    bool m_sendsEnter;
    QTimer m_timer;
};
