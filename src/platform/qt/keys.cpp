// Virtual-key codes of Qt key events.
#include "platform/platform.h"
#include "platform/qt/qtinternal.h"

namespace {

// Shifted digits of the common layouts report their symbol; the key is the digit.
int DigitOfShiftedSymbol(int key) {
  // 0 means no match and cannot be mistaken for a digit, since the character '0' is 48.
  switch (key) {
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    default:
      return 0;
  }
}

}  // namespace

// The ranges are tried first, then the shifted digits, then the single keys. A result of 0 means
// the key has no code here, and MainWindowState::Key drops such an event.
int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  // Qt reports the same key for a letter with or without Shift, so both c and C give 'C', which is
  // 67.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  // The keypad's digits have codes of their own: 5 gives 0x65 on the keypad and 0x35 in the main
  // row.
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return keypad ? 0x60 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
  // The codes run on without a gap, so F5 is kVkF1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  if (int digit = DigitOfShiftedSymbol(key)) return digit;
  switch (key) {
    case Qt::Key_Backspace:
      return kVkBack;
    // Qt reports Shift+Tab as Key_Backtab. It is the same physical key, and Shift has its own key
    // state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return kVkTab;
    // Return and the keypad's Enter share one code, so the program cannot tell them apart.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVkReturn;
    case Qt::Key_Shift:
      return kVkShift;
    case Qt::Key_Control:
      return kVkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return kVkMenu;
    case Qt::Key_Pause:
      return kVkPause;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return kVkEscape;
    case Qt::Key_Space:
      return kVkSpace;
    case Qt::Key_PageUp:
      return kVkPrior;
    case Qt::Key_PageDown:
      return kVkNext;
    case Qt::Key_End:
      return kVkEnd;
    case Qt::Key_Home:
      return kVkHome;
    case Qt::Key_Left:
      return kVkLeft;
    case Qt::Key_Up:
      return kVkUp;
    case Qt::Key_Right:
      return kVkRight;
    case Qt::Key_Down:
      return kVkDown;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return kVkInsert;
    case Qt::Key_Delete:
      return kVkDelete;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    case Qt::Key_Semicolon:
      return 0xBA;
    case Qt::Key_Equal:
      return 0xBB;
    case Qt::Key_Comma:
      return 0xBC;
    case Qt::Key_Minus:
      return 0xBD;
    case Qt::Key_Period:
      return 0xBE;
    case Qt::Key_Slash:
      return 0xBF;
    case Qt::Key_QuoteLeft:
      return 0xC0;
    case Qt::Key_BracketLeft:
      return 0xDB;
    case Qt::Key_Backslash:
      return 0xDC;
    case Qt::Key_BracketRight:
      return 0xDD;
    case Qt::Key_Apostrophe:
      return 0xDE;
    default:
      return 0;
  }
}
