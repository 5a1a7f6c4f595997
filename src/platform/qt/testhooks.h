// The test hooks: files named by environment variables, through which end-to-end tests answer the
// file dialogs of a scripted run and read what the windows show. Each does nothing while its
// variable is unset.
#pragma once

#include <QAbstractItemModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QString>

#include <deque>
#include <string>

// VELDVIEW_FILE_ANSWERS: the lines of the file it names answer the file dialogs in order.
void AddFileAnswersFromEnvironment(std::deque<std::string>& answers);
// VELDVIEW_INFO_TEXT: the file it names always holds the text of the last info window opened.
void MirrorInfoText(QPlainTextEdit* edit);
// VELDVIEW_STATS_TEXT: the file it names holds the text the statistics window shows.
void MirrorStatisticsText(const QString& text);
// VELDVIEW_TEXTURES_TEXT: the file it names holds the texture browser's list once it is complete,
// one entry a line.
void MirrorTextureList(const QAbstractItemModel& model);
// VELDVIEW_PROPERTIES_TEXT: the file it names holds what the properties panel shows: its title,
// each field with its value and the screen point of its editor, and its message.
void MirrorPropertiesText(const QString& text);
// VELDVIEW_OUTLINER_TEXT: the file it names holds the outliner's state as MirrorOutlinerState
// was last given it.
bool OutlinerStateMirrored();
void MirrorOutlinerState(const QString& text);
// VELDVIEW_MENUS_TEXT: the file it names holds the titles of the open menus (without their '&'),
// the innermost last, one a line; it is written once the menu that opened or closed holds the
// keyboard or has let it go.
void MirrorOpenMenus(QMenu* menu);
// VELDVIEW_HANDLED_TEXT: the file it names holds how many presses of the Pause key the viewer has
// handled, rewritten at the next frame after each whose ground in view is painted. Keys and clicks
// reach the viewer in order, so once the count has grown, whatever a test sent before its Pause
// has been handled and drawn.
bool HandledPausesMirrored();
void MirrorHandledPauses(int count);
