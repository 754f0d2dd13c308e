// The keys a hotkey may name besides Space, letters, digits and F1 to F24: the physical key
// codes of the keyboard events that the native side can grab (its hotkey parser knows the same
// names). A key outside them is not offered.
export const NAMED_KEYS = new Set([
  'Enter', 'Tab', 'Backspace', 'Escape', 'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp',
  'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PrintScreen', 'ScrollLock', 'Pause', 'ContextMenu', 'Backquote',
  'Minus', 'Equal', 'BracketLeft', 'BracketRight', 'Backslash', 'Semicolon', 'Quote', 'Comma', 'Period',
  'Slash', 'IntlBackslash', 'IntlRo', 'IntlYen', 'Numpad0', 'Numpad1', 'Numpad2', 'Numpad3', 'Numpad4',
  'Numpad5', 'Numpad6', 'Numpad7', 'Numpad8', 'Numpad9', 'NumpadAdd', 'NumpadSubtract', 'NumpadMultiply',
  'NumpadDivide', 'NumpadDecimal', 'NumpadEnter', 'NumpadEqual', 'NumpadComma', 'NumpadParenLeft',
  'NumpadParenRight', 'NumLock', 'CapsLock', 'Lang1', 'Lang2', 'Lang3', 'Lang4', 'Convert', 'NonConvert',
  'KanaMode', 'AudioVolumeMute', 'AudioVolumeDown', 'AudioVolumeUp', 'MediaPlayPause', 'MediaStop',
  'MediaTrackNext', 'MediaTrackPrevious', 'MediaRecord', 'MediaRewind', 'MediaFastForward', 'MediaSelect',
  'Eject', 'LaunchMail', 'LaunchApp1', 'LaunchApp2', 'BrowserSearch', 'BrowserHome', 'BrowserBack',
  'BrowserForward', 'BrowserStop', 'BrowserRefresh', 'BrowserFavorites', 'Power', 'Sleep', 'WakeUp', 'Help',
  'Undo', 'Again', 'Cut', 'Copy', 'Paste', 'Find', 'Open', 'Props',
]);
