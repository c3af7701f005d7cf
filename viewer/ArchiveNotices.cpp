/*
 * Sets the feed sink's free-space threshold, then its notice callback.
 */
#include "viewer/ArchiveNotices.h"

#include "common/OperatorDialogs.h"
#include "config/ModuleSettings.h"

namespace viewer {

void tellOperatorAboutArchive(ViewerFeed &feed)
{
    feed.sink.setWarnBytes(ModuleSettings::archiveFreeSpaceBytes());
    // Captures nothing, so the stored callback holds no reference to feed.
    feed.sink.setOperator([](const ArchiveNotice &notice) {
        ui::dialogs().message(QMessageBox::Warning, nullptr, notice.title, notice.text);
    });
}

} // namespace viewer
