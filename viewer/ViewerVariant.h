#pragma once
// The one description of how a viewer differs: Plotter's viewer (shared-memory feed, seven
// parameters per object) and ORVEX's built-in viewer (DD packets, 22 parameters). Every viewing
// class takes a ViewerVariant; none of them is written twice.

#include <QString>

namespace viewer {

enum class Mode { Live = 0, Archive = 1 };

/// When a window closes by itself.
enum class CloseRule {
    Never,
    FeedLeftRun,      // lastState preinit, init or closed, or the host's termination
    FeedClosed,       // lastState closed, or the host's termination
    RunStateClosed,   // the run state (ORVEX's own) is closed
};

/// How a value axis is opened around the first value of a series (|x| >= 1).
enum class FirstRange {
    Margin,       // x -/+ firstMargin * |x|
    Logarithmic,  // x -/+ |x| * b, b = 1 / (ln(|x| + 1) / ln 1.2 + 1)
};

/// When the archive gets a new file name.
enum class ArchiveNaming {
    EveryInitStep,    // every step in the init state
    IcPathChanged,    // a step whose IC path differs from the one the name was made for
};

struct ViewerVariant {
    // Texts: the 8-bit code page of names and descriptors (nullptr = the local one), and the cut
    // applied to texts that come from 32-byte fields (0 = no cut).
    const char *codec = "Windows-1251";
    int textLimit = 31;

    // Archive.
    ArchiveNaming naming = ArchiveNaming::EveryInitStep;
    bool writeOnlyInRun = true;        // a data line only while the run state is run
    int descriptorFields = 7;          // 7: ...;min;max   5: id;name;type;description;unit;
    bool descriptorsById = true;       // header read places descriptors by id into 7 slots
    int dataStride = 20;               // one data line in dataStride is loaded

    // Selection window.
    bool minMaxColumns = true;         // the catalogue tables show "Мин. знач." and "Макс. знач."
    bool timerRefreshesModels = true;  // the 100 ms timer refreshes the tables, not only closing
    bool deleteOnClose = true;         // else a closed selection window is only hidden
    QString icon;                      // window icon of the viewer's windows (empty: none)
    bool tableButtonAlwaysEnabled = false;
    bool tableButtonHiddenInLive = false;
    CloseRule selectionLiveClose = CloseRule::FeedLeftRun;
    CloseRule selectionArchiveClose = CloseRule::FeedClosed;

    // Table and chart windows.
    bool changeParamsVisible = true;   // "Изменить параметры" in the table window
    bool tableStretch = true;          // table columns stretch, else sized to contents
    CloseRule viewLiveClose = CloseRule::FeedLeftRun;
    CloseRule viewArchiveClose = CloseRule::FeedClosed;
    bool chartDrawsOnlyInRun = false;  // else live charts draw in pause and run
    FirstRange firstRange = FirstRange::Margin;
};

/// Plotter's viewer.
ViewerVariant plotterVariant();
/// ORVEX's built-in viewer of the DD parameters.
ViewerVariant builtInVariant();

} // namespace viewer
