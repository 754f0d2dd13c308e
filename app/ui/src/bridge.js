// The native side, reached only through the bridge object the shell installs before the page's
// script runs.
export const bridge = window.oskelt;
export const win = bridge.currentWindow();
export const invoke = (cmd, args) => bridge.invoke(cmd, args || {});
