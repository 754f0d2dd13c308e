// The calculator line: an arithmetic expression typed in the query box is read by a small
// grammar and computed (never run as code).
import { invoke } from './native.js';
import { finish } from './visibility.js';

const CALC_CHARS = /^[0-9\s+\-*/().,x×%^]*$/;
const CALC_OPS = /[+\-*/x×^%]/;
const CALC_NUMBER = /\d+(?:[.,]\d*)?|[.,]\d+/y;
const CALC_SYMBOLS = '+-*/x×%^()';

// Refusal of the grammar; caught by calcValue, never seen outside it.
class CalcRefused extends Error {}
const refuse = () => { throw new CalcRefused(); };

function calcTokens(text) {
  const tokens = [];
  for (let i = 0; i < text.length;) {
    CALC_NUMBER.lastIndex = i;
    const m = CALC_NUMBER.exec(text);
    if (m) {
      tokens.push(Number(m[0].replace(',', '.')));
      i += m[0].length;
    } else if (CALC_SYMBOLS.includes(text[i])) {
      tokens.push(text[i++]);
    } else if (/\s/.test(text[i])) {
      i++;
    } else {
      refuse();
    }
  }
  return tokens;
}

// Recursive descent: sum > product > factor (signs) > power (right-associative) > operand.
function calcParse(tokens) {
  let pos = 0;
  const peek = () => tokens[pos];
  const sum = () => {
    let v = product();
    while (peek() === '+' || peek() === '-') v = tokens[pos++] === '+' ? v + product() : v - product();
    return v;
  };
  const product = () => {
    let v = factor(false);
    for (let op = peek(); op === '*' || op === 'x' || op === '×' || op === '/' || op === '%'; op = peek()) {
      pos++;
      const r = factor(false);
      v = op === '/' ? v / r : op === '%' ? v % r : v * r;
    }
    return v;
  };
  const factor = (signed) => {
    if (peek() === '+' || peek() === '-') {
      const minus = tokens[pos++] === '-';
      const v = factor(true);
      return minus ? -v : v;
    }
    return power(signed);
  };
  const power = (signed) => {
    const base = operand();
    if (peek() !== '^') return base;
    if (signed) refuse(); // -2^2 is ambiguous: write (-2)^2 or -(2^2)
    pos++;
    return Math.pow(base, factor(false));
  };
  const operand = () => {
    const tok = tokens[pos++];
    if (typeof tok === 'number') return tok;
    if (tok !== '(') refuse();
    const v = sum();
    if (tokens[pos++] !== ')') refuse();
    return v;
  };
  const v = sum();
  if (pos !== tokens.length) refuse();
  return v;
}

function calcValue(t) {
  if (!CALC_CHARS.test(t) || !/\d/.test(t) || !CALC_OPS.test(t)) return null;
  try {
    const v = calcParse(calcTokens(t));
    return Number.isFinite(v) ? v : null;
  } catch {
    return null; // refused, or nesting deep enough to exhaust the stack
  }
}

function calcDisplay(v) {
  const scaled = v * 1e6;
  const r = Number.isFinite(scaled) ? Math.round(scaled) / 1e6 : v;
  return String(r).replace('.', ',');
}

export function calcRow(t) {
  const v = calcValue(t);
  if (v === null) return null;
  const r = calcDisplay(v);
  return {
    title: '= ' + r, sub: t + ' · Entrée pour copier le résultat', ic: 'calc', hint: 'Copier',
    run: async () => {
      await invoke('copy_text', { text: r });
      finish('Résultat copié : ' + r, '');
    },
  };
}
