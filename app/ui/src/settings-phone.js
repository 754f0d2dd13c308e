// The phone rows of the settings form reach the native side only through these calls.
import { invoke } from './native.js';

// The phone's state (installed, paired, running); a failure is the caller's to handle.
export async function phoneStatus() {
  const status = await invoke('phone_status');
  return status && typeof status === 'object' ? status : {};
}

// Resolves with the pairing's answer text ("Téléphone associé").
export const pairPhone = (addr, code) => invoke('phone_pair', { addr, code });

export const forgetPhone = () => invoke('phone_forget');
