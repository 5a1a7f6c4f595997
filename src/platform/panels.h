// The editing panels of the main window, as the platform offers them: the undo history, the
// properties panel and the outliner, each with an in-memory version that records what it is given
// (tests, command-line tools). Part of platform.h, which includes it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- Undo history -----------------------------------------------------------------------------

// One step of the undo history: a change it makes and takes back.
class UndoStep {
 public:
  virtual ~UndoStep() = default;
  // Makes the change; false when it could not, with nothing changed.
  virtual bool Redo() = 0;
  virtual void Undo() = 0;
  virtual std::string Text() const = 0;  // e.g. "Move demo_tower"
  // Takes in next, the step made right after this one, when the two are one change (a held key):
  // this step then stands for both. False leaves both as they are.
  virtual bool MergeWith(UndoStep& next) {
    (void)next;
    return false;
  }
};

// The most steps a history keeps: the oldest goes when a new one would pass it. A step keeps only
// what it changed, so this bounds the history's memory too.
constexpr size_t kUndoStepLimit = 10000;

// The level's undo history. Push runs the step's Redo; when it made the change, the steps undone
// before it go and the step merges into the last one or becomes a step of its own, else nothing
// changes and Push returns false. A merge never crosses the clean mark, the place of the last
// save. A failed Redo leaves its step undone.
class UndoHistory {
 public:
  virtual ~UndoHistory() = default;
  virtual bool Push(std::unique_ptr<UndoStep> step) = 0;
  virtual void Undo() = 0;  // nothing when there is nothing to undo
  virtual void Redo() = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  // The text of the step Undo or Redo would take; empty when none.
  virtual std::string UndoText() const = 0;
  virtual std::string RedoText() const = 0;
  virtual bool IsClean() const = 0;
  virtual void SetClean() = 0;
  // No place of the history is the saved state any more (a state restored from elsewhere).
  virtual void MarkUnsaved() = 0;
  // Drops every step (without undoing it); the empty history is clean.
  virtual void Clear() = 0;
  // The window listing the steps (nothing where there is no window).
  virtual void ShowWindow() = 0;
  // Called after every change of the place in the history or of the clean mark, whoever made it
  // (a command, the history window): what shows the history follows it without polling.
  void OnChange(std::function<void()> handler) { changed_ = std::move(handler); }

 protected:
  void Changed() const {
    if (changed_) changed_();
  }

 private:
  std::function<void()> changed_;
};

// The history in memory, without a window.
class MemoryUndoHistory : public UndoHistory {
 public:
  bool Push(std::unique_ptr<UndoStep> step) override;
  void Undo() override;
  void Redo() override;
  bool CanUndo() const override { return index_ > 0; }
  bool CanRedo() const override { return index_ < steps_.size(); }
  std::string UndoText() const override;
  std::string RedoText() const override;
  bool IsClean() const override { return clean_ == static_cast<long long>(index_); }
  void SetClean() override;
  void MarkUnsaved() override;
  void Clear() override;
  void ShowWindow() override { windowShown = true; }

  bool windowShown = false;
  size_t limit = kUndoStepLimit;

 private:
  std::deque<std::unique_ptr<UndoStep>> steps_;
  size_t index_ = 0;     // steps_[0, index_) are done
  long long clean_ = 0;  // -1: the saved place was dropped
};

// ---- Properties panel -------------------------------------------------------------------------

// One row of the properties panel. Values are text without locale ('.' decimals).
class PropertyField {
 public:
  enum Kind {
    kBool,   // "true" or "false", a check box
    kInt,    // a spin box of whole numbers
    kFloat,  // a spin box of numbers
    kText,   // a line edit
    kFixed,  // shown, not edited (a list, an empty value)
  };
  std::string name;  // "Position X" ... "Scale", or the property's name
  Kind kind = kText;
  std::string value;
  bool removable = false;  // a member of the object's property list
  bool operator==(const PropertyField&) const = default;
};

// What the panel shows: the selected object's placement, then its property list.
class PropertiesContent {
 public:
  int objectId = 0;  // 0: nothing selected, no fields
  std::string title;
  std::vector<PropertyField> fields;
  bool canAdd = false;  // the object has a property list to add to
  bool operator==(const PropertiesContent&) const = default;
};

// An edit the user made in the panel, for the object it showed then.
class PropertyRequest {
 public:
  enum Kind {
    kSet,     // field name = value
    kAdd,     // a new property name of type ("bool", "int", "float", "string") = value
    kRemove,  // the property name
    kClosed,  // the user closed the panel
  };
  Kind kind = kSet;
  int objectId = 0;
  std::string name, type, value;
  bool placement = false;  // kSet: the field of the placement, not a property of that name
};

// The dock beside the 3-D view (hidden at start). The program feeds it; each user edit is queued
// for TakeRequest with a kWmPropertiesEdit message.
class PropertiesView {
 public:
  virtual ~PropertiesView() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetContent(const PropertiesContent& content) = 0;
  // The line under the fields (why an edit was refused); empty clears it.
  virtual void SetMessage(const std::string& text) = 0;
  // The oldest edit not yet taken; false when none.
  virtual bool TakeRequest(PropertyRequest& request) = 0;
};

// The panel in memory, without a window: what it was fed, and the edits a test queues.
class MemoryPropertiesView : public PropertiesView {
 public:
  void SetVisible(bool shown) override { visible = shown; }
  bool IsVisible() const override { return visible; }
  void SetContent(const PropertiesContent& shown) override {
    content = shown;
    ++contentsSet;
  }
  void SetMessage(const std::string& text) override { message = text; }
  bool TakeRequest(PropertyRequest& request) override {
    if (requests.empty()) return false;
    request = requests.front();
    requests.pop_front();
    return true;
  }

  bool visible = false;
  PropertiesContent content;
  int contentsSet = 0;  // SetContent calls
  std::string message;
  std::deque<PropertyRequest> requests;
};

// ---- Outliner ----------------------------------------------------------------------------------

// One object of the outliner.
class OutlinerRow {
 public:
  int32_t id = 0;
  std::string name, className, model;
  bool operator==(const OutlinerRow&) const = default;
};

// The objects of one class or terrain layer, by id.
class OutlinerGroup {
 public:
  std::string name;     // "CInstance", "Terrain Layer 3"
  bool hidden = false;  // hidden through the View menu: its rows are greyed and not selectable
  std::vector<OutlinerRow> rows;
  bool operator==(const OutlinerGroup&) const = default;
};

// The dock beside the 3-D view listing the level's objects in a tree of groups, with a filter
// box. It tells the program of the user's selection and double-clicks by window messages.
class OutlinerView {
 public:
  virtual ~OutlinerView() = default;
  virtual void Show(bool shown) = 0;
  // False also once the user closed the dock.
  virtual bool IsShown() const = 0;
  // Replaces the tree; the groups keep their expansion by name.
  virtual void SetTree(const std::vector<OutlinerGroup>& groups) = 0;
  // Selects the object's row and scrolls to it (0: no row); sends no message.
  virtual void Select(int32_t id) = 0;
};

// Records what it is given.
class HeadlessOutliner : public OutlinerView {
 public:
  void Show(bool show) override { shown = show; }
  bool IsShown() const override { return shown; }
  void SetTree(const std::vector<OutlinerGroup>& tree) override {
    groups = tree;
    ++treesSet;
  }
  void Select(int32_t id) override { selected = id; }

  bool shown = false;
  std::vector<OutlinerGroup> groups;
  int treesSet = 0;
  int32_t selected = 0;
};
