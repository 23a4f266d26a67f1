#pragma once

#include <QFile>
#include <QString>

#include <memory>

// The transfer record of one connection, on either side, and what it sees of
// a sending window: its progress bar and status label.

class TProgressBar {
public:
    virtual ~TProgressBar() = default;
    virtual int Minimum() const = 0;
    virtual int Maximum() const = 0;
    virtual int Position() const = 0;
    virtual void SetMinimum(int value) = 0;
    virtual void SetMaximum(int value) = 0;
    virtual void SetPosition(int value) = 0;
};

class TProgressLabel {
public:
    virtual ~TProgressLabel() = default;
    virtual void SetText(const QString& text) = 0;
};

// Plain values standing for a bar and a label, for code that has no window.
class TProgressValues : public TProgressBar, public TProgressLabel {
public:
    int Minimum() const override { return minimum; }
    int Maximum() const override { return maximum; }
    int Position() const override { return position; }
    void SetMinimum(int value) override { minimum = value; }
    void SetMaximum(int value) override { maximum = value; }
    void SetPosition(int value) override { position = value; }
    void SetText(const QString& value) override { text = value; }

    int minimum = 0;
    int maximum = 100;
    int position = 0;
    QString text;
};

struct TSocketData {
    bool Connected = false;
    int PieceCount = 0; // pieces of the file this piece belongs to
    QString PiecePath;
    QString PieceName;
    std::unique_ptr<QFile> Stream;
    bool StreamOpen = false;
    std::unique_ptr<QFile> PieceFile;
    bool FileOpen = false;
    qint32 Size = 0;
    qint32 Remaining = 0;
    TProgressBar* ProgressBar = nullptr;
    TProgressLabel* ProgressLabel = nullptr;
    // Receiver: bytes written into PieceFile since it was created, so that a
    // piece can be told whole only when it holds every byte announced.
    qint64 Written = 0;
};

std::unique_ptr<TSocketData> NewSocketData();
// Back to a fresh record for the next piece: files are closed (a piece cut
// off stays as far as it was written), Connected is kept.
void ResetSocketData(TSocketData& data);

// Brings the label in line with the bar: "已经完成 42%".
void ShowProgress(TSocketData& data);
// position / maximum * 100 rounded to the nearest integer, halves to even.
int ProgressPercent(qint64 position, qint64 maximum);
