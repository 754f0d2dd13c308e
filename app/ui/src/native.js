// The page's access to the native side: the bridge object the shell's injected script
// (app/native/shell/injected-bridge.js) installs before the page's script runs.
export const bridge = window.oskelt;
export const win = bridge.currentWindow();
export const invoke = (cmd, args) => bridge.invoke(cmd, args || {});
