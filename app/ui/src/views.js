// The table of views: what the frame (frame.js, keys.js, visibility.js) asks of the view on
// screen. Each view's module adds its entry with defineView; every field is optional:
//   chip          text of the chip left of the query box
//   placeholder   the query box's placeholder: a text, or a function giving it
//   hidesQuery    the query box is hidden (the view has fields of its own)
//   ctx           function → markup of the context line's label (the line is hidden without it)
//   html          function → the body's markup
//   keep          function run before each redraw, to keep what was typed into the view's fields
//   focus         function run after each redraw, giving the keys to the view's own field (go then
//                 leaves the query box alone)
//   tabs          Tab reaches the view's buttons even without a field (a panel of buttons)
//   hint          the footer hint: a text, or a function giving it
//   back          function run by Escape and the back buttons
//   input         function run when the query box's text changes
//   keydown       function(event) for a key of the query box that the frame leaves alone
//   fieldKeydown  function(event) for a key in one of the view's own fields in the body
//   quiet         "items-changed" reloads the lists without redrawing this view
//   typing        function → whether the user is typing in the view's fields, so that
//                 "items-changed" does not redraw (by default: one of its fields has the focus)
//   staysOnBlur   the bar stays on screen when it loses the focus
import { S } from './state.js';

const VIEWS = Object.create(null);
const NONE = {};

export function defineView(name, view) {
  VIEWS[name] = view;
}

export const currentView = () => VIEWS[S.view] || NONE;

// A text field of a view, or a function giving it.
export const viewText = (value) => (typeof value === 'function' ? value() : value);

// What a click on an element with data-act="name" runs, given that element.
export const ACTIONS = Object.create(null);

export function defineActions(actions) {
  Object.assign(ACTIONS, actions);
}
