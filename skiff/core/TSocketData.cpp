/*
 * Creates and clears a connection's transfer record, keeping Connected and the progress pointers
 * across a reset, and turns the bar's position into the label's percentage.
 */
#include "TSocketData.h"

std::unique_ptr<TSocketData> NewSocketData()
{
    return std::make_unique<TSocketData>();
}

void ResetSocketData(TSocketData& data)
{
    data.PieceCount = 0;
    data.PiecePath.clear();
    data.PieceName.clear();
    if (data.StreamOpen) {
        data.Stream.reset();
        data.StreamOpen = false;
    }
    if (data.FileOpen) {
        // A piece cut off here stays as far as it was written.
        data.PieceFile.reset();
        data.FileOpen = false;
    }
    data.Size = 0;
    data.Remaining = 0;
    data.Written = 0;
}

int ProgressPercent(qint64 position, qint64 maximum)
{
    if (maximum <= 0)
        maximum = 1;
    // Exact rational rounding: no float can turn 12.5 into 12.4999.
    const qint64 numerator = position * 100;
    qint64 quotient = numerator / maximum;
    qint64 rest = numerator % maximum;
    // Division truncates toward zero, so a negative position leaves a negative rest; this moves to
    // the floor and keeps the rest within 0 .. maximum-1.
    if (rest < 0) {
        rest += maximum;
        --quotient;
    }
    // 1 of 8 gives 12 rest 4, a tie on an even quotient, so 12; 3 of 8 gives 37 rest 4, a tie on
    // an odd one, so 38.
    if (2 * rest > maximum || (2 * rest == maximum && (quotient & 1)))
        ++quotient;
    return static_cast<int>(quotient);
}

void ShowProgress(TSocketData& data)
{
    if (!data.ProgressBar)
        return;
    if (data.ProgressBar->Maximum() <= 0)
        data.ProgressBar->SetMaximum(1);
    const int percent = ProgressPercent(data.ProgressBar->Position(), data.ProgressBar->Maximum());
    if (data.ProgressLabel)
        data.ProgressLabel->SetText(QStringLiteral("已经完成 %1%").arg(percent));
}
