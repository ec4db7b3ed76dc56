/*
 * Declares, through CORVELLA_TEXT, the English texts of shared captions, menu entries and help
 * tags under keys of the StringResources namespace. The key prefix tells the use: kMenu_ for menu
 * entries, kToolbar_Caption_ for button captions, kToolbar_HelpTag_ and kToolbar_HelpText_ for
 * help tags, and kText_ and kButtonText_ for other labels.
 */
#pragma once

#include "foundation/texts.h"

// Texts shared by the menu bar, the main toolbar, the generic dialogs and the edit context menus.
// CR (\r) starts a new line in a help tag.
namespace StringResources {

CORVELLA_TEXT(StringResources, kButtonText_Cancel, "Cancel")
CORVELLA_TEXT(StringResources, kMenu_EditCaption, "&Edit")
CORVELLA_TEXT(StringResources, kMenu_EditCopy, "&Copy")
CORVELLA_TEXT(StringResources, kMenu_EditCut, "Cu&t")
CORVELLA_TEXT(StringResources, kMenu_EditDelete, "&Delete")
CORVELLA_TEXT(StringResources, kMenu_EditPaste, "&Paste")
CORVELLA_TEXT(StringResources, kMenu_EditSelectAll, "Select &All")
CORVELLA_TEXT(StringResources, kMenu_EditUndo, "&Undo")
CORVELLA_TEXT(StringResources, kMenu_FileAppend, "&Append\u2026")
CORVELLA_TEXT(StringResources, kMenu_FileCaption, "&File")
CORVELLA_TEXT(StringResources, kMenu_FileExit, "&Exit")
CORVELLA_TEXT(StringResources, kMenu_FileOpen, "&Open...")
CORVELLA_TEXT(StringResources, kMenu_HelpAbout, "About...")
CORVELLA_TEXT(StringResources, kMenu_HelpHelp, "Help")
CORVELLA_TEXT(StringResources, kMenu_Save, "Save...")
CORVELLA_TEXT(StringResources, kMenu_Settings, "Preferences...")
CORVELLA_TEXT(StringResources, kText_ApplyAll, "Apply to all chapters/files")
CORVELLA_TEXT(StringResources, kText_ClearAll, "Clear All")
CORVELLA_TEXT(StringResources, kText_Copy, "Copy")
CORVELLA_TEXT(StringResources, kText_Cut, "Cut")
CORVELLA_TEXT(StringResources, kText_Failure, "Error")
CORVELLA_TEXT(StringResources, kText_Paste, "Paste")
CORVELLA_TEXT(StringResources, kToolbar_Caption_CancelAction, "Cancel")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Clear, "Clear")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Locked, "Locked")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Open, "Open...")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Play, "Play")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Reload, "Reload")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Save, "Save...")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Search, "Search")
CORVELLA_TEXT(StringResources, kToolbar_Caption_Unlocked, "Unlocked")
CORVELLA_TEXT(StringResources, kToolbar_HelpTag_Clear,
              "Clear list of audiobook files, no files will be deleted.")
CORVELLA_TEXT(StringResources, kToolbar_Helptext_Locked,
              "Locked: tag-changes will be applied to all files.\r"
              "Unlockec: tag-changes will be applied to selected file only. ")
CORVELLA_TEXT(StringResources, kToolbar_HelpText_Open, "")
CORVELLA_TEXT(StringResources, kToolbar_HelpText_Play,
              "Plays the current selected track from its beginning. \r"
              "Please not: Only pre-listing of the track, will stop after each track "
              "automatically.")
CORVELLA_TEXT(StringResources, kToolbar_HelpText_Update,
              "An update is available. Please click to open download page.")

} // namespace StringResources
