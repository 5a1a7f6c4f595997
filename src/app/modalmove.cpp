// Moves in the view: G and R take the selected object along with the mouse or a typed number
// until Return or a click confirms the move (one history step) or Escape or a right click takes
// it back. Meanwhile only the object shown follows the mouse: the level's bytes keep the confirmed
// placement until the move is confirmed.
#include <charconv>
#include <cmath>
#include <memory>

#include "app/app.h"
#include "camera/camera.h"
#include "edit/edit.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

constexpr int kNoAxis = -1;
constexpr const char* kAxisNames[3] = {"x", "y", "z"};
// Two lines closer to parallel than this (the sine of their angle squared) give no point.
constexpr float kParallel = 1e-4f;

class ModalMove {
 public:
  MoveKind kind = MoveKind::kNone;
  int32_t id = 0;
  std::string name;            // StepName of the object
  Vector3 startPosition;       // shown: the plane and the axes the cursor moves on go through it
  Placement stored;            // the entry's, which the move changes
  int startX = 0, startY = 0;  // the cursor when the move started (R) or was anchored (G)
  int mouseX = 0, mouseY = 0;
  // G: the view's pixel that follows the cursor: where the object stood when the move was
  // anchored.
  float anchorX = 0, anchorY = 0;
  int axis = kNoAxis;
  bool negative = false;
  std::string digits;  // typed, with at most one '.'
  Vector3 offset;      // of the preview, from the start
  float degrees = 0;   // of the preview, about the vertical
  PlacementPreview preview;

  bool Typing() const { return negative || !digits.empty(); }
};

ModalMove gMove;

Vector3 AxisVector(int axis) {
  return Vector3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
}

// The point under the pixel (x, y) on the level plane through through (no axis), else the point of
// the axis line through through nearest to the pixel's ray. False when the ray does not meet the
// plane or the line in front of the eye within the view's range.
bool PointUnderCursor(float x, float y, int axis, const Vector3& through, Vector3& point) {
  const Vector3 ray = ViewRay(x, y);
  const Vector3 eye = gCameraPos;
  if (axis == kNoAxis) {
    if (std::fabs(ray.z) < 1e-6f) return false;
    const float t = (through.z - eye.z) / ray.z;
    if (t <= 0 || t * Length(ray) > gFarPlane) return false;
    point = eye + ray * t;
    return true;
  }
  // The nearest points of the line through + s·a and the ray eye + t·ray.
  const Vector3 a = AxisVector(axis);
  const Vector3 w = through - eye;
  const float b = Dot(a, ray), c = Dot(ray, ray), d = Dot(a, w), e = Dot(ray, w);
  const float denominator = c - b * b;
  if (denominator <= kParallel * c) return false;
  const float s = (b * e - c * d) / denominator;
  const float t = (e - b * d) / denominator;
  if (t <= 0 || std::fabs(s) > gFarPlane) return false;
  point = through + a * s;
  return true;
}

// The typed number; a lone '.' or '-' counts as 0.
float TypedValue() {
  float value = 0;
  const std::string text = "0" + gMove.digits;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return gMove.negative ? -value : value;
}

std::string TypedText() {
  return (gMove.negative ? "-" : "") + gMove.digits;
}

// Two decimals, without the locale; no "-0.00".
std::string Fixed(float value) {
  if (std::fabs(value) < 0.005f) value = 0;
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

// The offset or angle the cursor or the typed number asks for now.
void Follow() {
  if (gMove.kind == MoveKind::kTurn) {
    const float pixels = static_cast<float>(gMove.startX - gMove.mouseX);
    gMove.degrees = gMove.Typing() ? TypedValue() : pixels / kTurnPixelsPerDegree;
    return;
  }
  if (gMove.Typing()) {
    gMove.offset = AxisVector(gMove.axis == kNoAxis ? 0 : gMove.axis) * TypedValue();
    return;
  }
  // The object's own pixel goes as far as the cursor went, wherever the cursor started: an object
  // grabbed by its top against the sky moves too.
  const float x = gMove.anchorX + static_cast<float>(gMove.mouseX - gMove.startX);
  const float y = gMove.anchorY + static_cast<float>(gMove.mouseY - gMove.startY);
  Vector3 from, to;
  if (!PointUnderCursor(x, y, gMove.axis, gMove.startPosition, to)) return;
  if (!PointUnderCursor(gMove.anchorX, gMove.anchorY, gMove.axis, gMove.startPosition, from)) {
    // Measured from the first place that gives a point.
    gMove.anchorX = x;
    gMove.anchorY = y;
    gMove.startX = gMove.mouseX;
    gMove.startY = gMove.mouseY;
    from = to;
  }
  gMove.offset = to - from;
}

std::string StepText() {
  return (gMove.kind == MoveKind::kTurn ? "Turn " : "Move ") + gMove.name;
}

bool Unchanged() {
  return gMove.kind == MoveKind::kTurn
             ? gMove.degrees == 0
             : gMove.offset.x == 0 && gMove.offset.y == 0 && gMove.offset.z == 0;
}

// Where the move puts the object now.
Vector3 MovedPosition() {
  return gMove.kind == MoveKind::kMove ? gMove.stored.position + gMove.offset
                                       : gMove.stored.position;
}

Vector3 MovedRotation() {
  const float turn =
      gMove.kind == MoveKind::kTurn ? static_cast<float>(gMove.degrees * kDegToRad) : 0.0f;
  return gMove.stored.rotation + Vector3(0, 0, turn);
}

std::unique_ptr<EditOperation> Operation() {
  if (gMove.kind == MoveKind::kTurn)
    return std::make_unique<RotateObject>(gMove.id, MovedRotation());
  return std::make_unique<MoveObject>(gMove.id, MovedPosition());
}

void TakeBackPreview() {
  gMove.preview.TakeBack();
}

void ShowPreview() {
  TakeBackPreview();
  if (Unchanged()) return;
  if (!gMove.preview.Show(gMove.id, MovedPosition(), MovedRotation())) {
    const std::string error = "the object is no longer in the level";
    LogMessage("\n *** %s failed: %s ***", StepText().c_str(), error.c_str());
    ShowStatus(StepText() + " failed: " + error);
    gMove = ModalMove();
  }
}

void Update() {
  Follow();
  ShowPreview();
}

bool Start(MoveKind kind) {
  if (gFlyMode || gKeys[kVkControl] || gKeys[kVkMenu]) return false;
  SceneObject* object = EditableSelection();
  Placement stored;
  if (!object || !StoredPlacement(object->id, stored)) return false;
  gMove = ModalMove();
  gMove.kind = kind;
  gMove.id = object->id;
  gMove.name = StepName(*object);
  gMove.startPosition = object->position;
  gMove.stored = stored;
  gMove.startX = gMove.mouseX = gMouseX;
  gMove.startY = gMove.mouseY = gMouseY;
  if (!ViewPoint(object->position, gMove.anchorX, gMove.anchorY)) {
    gMove.anchorX = static_cast<float>(gMouseX);
    gMove.anchorY = static_cast<float>(gMouseY);
  }
  // The camera stops: its keys are the move's now.
  for (int key = 0; key < 256; ++key)
    if (key != kVkShift && key != kVkControl && key != kVkMenu)
      gKeys[key] = gKeysPressedSinceFrame[key] = false;
  return true;
}

void Confirm() {
  TakeBackPreview();
  const bool unchanged = Unchanged();
  std::unique_ptr<EditOperation> operation = Operation();
  const std::string text = StepText();
  gMove = ModalMove();
  // A move that went nowhere leaves no step.
  if (unchanged || !DoEdit(std::move(operation), text)) return;
  ShowStatus(text + " done");
}

bool IsDigitKey(int key, char& digit) {
  if (key >= '0' && key <= '9')
    digit = static_cast<char>(key);
  else if (key >= 0x60 && key <= 0x69)  // the keypad's
    digit = static_cast<char>('0' + key - 0x60);
  else
    return false;
  return true;
}

// A key of the running move; every key but the modifiers is the move's.
bool MoveKey(int key) {
  if (key == kVkShift || key == kVkControl || key == kVkMenu) return false;
  char digit = 0;
  if (key == kVkEscape) {
    CancelMove();
  } else if (key == kVkReturn) {
    Confirm();
  } else if ((key == 'X' || key == 'Y' || key == 'Z') && gMove.kind == MoveKind::kMove) {
    const int axis = key - 'X';
    gMove.axis = gMove.axis == axis ? kNoAxis : axis;
    Update();
  } else if (IsDigitKey(key, digit)) {
    gMove.digits += digit;
    Update();
  } else if ((key == 0xBE || key == 0x6E) && gMove.digits.find('.') == std::string::npos) {
    gMove.digits += '.';  // the period, also the keypad's
    Update();
  } else if (key == 0xBD || key == 0x6D) {
    gMove.negative = !gMove.negative;  // the minus, also the keypad's
    Update();
  } else if (key == kVkBack && gMove.Typing()) {
    if (!gMove.digits.empty()) {
      gMove.digits.pop_back();
    } else {
      gMove.negative = false;
    }
    Update();
  }
  return true;
}

bool RunningMoveMessage(unsigned message, unsigned long long wParam, long long lParam) {
  switch (message) {
    case kWmKeyDown:
      return wParam < 256 && MoveKey(static_cast<int>(wParam));
    case kWmMouseMove:
      gMove.mouseX = SignedLowWord(lParam);
      gMove.mouseY = SignedHighWord(lParam);
      if (!gMove.Typing()) Update();
      return false;  // the window procedure keeps the position too
    case kWmLButtonDown:
      gMove.mouseX = gMouseX = SignedLowWord(lParam);
      gMove.mouseY = gMouseY = SignedHighWord(lParam);
      if (!gMove.Typing()) Follow();
      Confirm();
      return true;
    case kWmRButtonDown:
      CancelMove();
      return true;
    case kWmActivate:
      if (LowWord(wParam) == kWaInactive || HighWord(wParam) != 0) CancelMove();
      return false;
    case kWmCommand:
    case kWmDropFiles:
    case kWmClose:
      CancelMove();
      return false;
    default:
      return false;
  }
}

}  // namespace

bool MoveInViewMessage(unsigned message, unsigned long long wParam, long long lParam) {
  if (gMove.kind != MoveKind::kNone) return RunningMoveMessage(message, wParam, lParam);
  if (message != kWmKeyDown) return false;
  if (wParam == 'G') return Start(MoveKind::kMove);
  if (wParam == 'R') return Start(MoveKind::kTurn);
  return false;
}

MoveKind RunningMove() {
  return gMove.kind;
}

std::string MoveStatus() {
  if (gMove.kind == MoveKind::kNone) return "";
  std::string line = StepText();
  if (gMove.kind == MoveKind::kTurn) {
    line += ": " + (gMove.Typing() ? TypedText() : Fixed(gMove.degrees)) + " degrees";
  } else if (gMove.axis != kNoAxis || gMove.Typing()) {
    const int axis = gMove.axis == kNoAxis ? 0 : gMove.axis;
    line += std::string(" along ") + kAxisNames[axis] + ": " +
            (gMove.Typing() ? TypedText() : Fixed(Dot(gMove.offset, AxisVector(axis))));
  } else {
    line +=
        ": " + Fixed(gMove.offset.x) + ", " + Fixed(gMove.offset.y) + ", " + Fixed(gMove.offset.z);
  }
  return line + (gMove.kind == MoveKind::kMove ? " (X Y Z: axis, " : " (") +
         "Return: done, Esc: cancel)";
}

void CancelMove() {
  if (gMove.kind == MoveKind::kNone) return;
  TakeBackPreview();
  const std::string text = StepText();
  gMove = ModalMove();
  ShowStatus(text + " cancelled");
}

void ForgetMoveInView() {
  gMove = ModalMove();
}
