// The registry of views: what the frame (frame.js, keys.js, visibility.js) asks of the view on
// screen, of a view by name, and of the features when the bar hides. Each view's module adds its
// entry with defineView; every field is optional:
//   chip          text of the chip left of the query box
//   placeholder   the query box's placeholder: a text, or a function giving it
//   hidesQuery    the query box is hidden (the view has fields of its own)
//   ctx           function → markup of the context line's label (the line is hidden without it)
//   html          function → the body's markup
//   groups        function → the groups of rows of a list view (list.js draws them)
//   keep          function run before each redraw, to keep what was typed into the view's fields
//   focus         function run after each redraw, giving the keys to the view's own field (go then
//                 leaves the query box alone)
//   tabs          Tab reaches the view's buttons even without a field (a panel of buttons)
//   hint          the footer hint: a text, or a function giving it
//   back          function run by Escape and the back buttons
//   leave         function run when go switches from this view to another, whichever way it is left
//   input         function run when the query box's text changes; without it the main view's
//                 runs, which leaves a view that shows the box (done, a note...) for the main view
//   enter         function run by Enter in the query box, instead of the selected row's action
//   keydown       function(event) for a key of the query box that the frame leaves alone
//   fieldKeydown  function(event) for a key in one of the view's own fields in the body
//   quiet         "items-changed" reloads the lists without redrawing this view
//   typing        function → whether the user is typing in the view's fields, so that
//                 "items-changed" does not redraw (by default: one of its fields has the focus)
//   staysOnBlur   the bar stays on screen when it loses the focus
//   open          function that opens the view when it is asked for by name (a bar-show, another
//                 feature), instead of a plain go; the view then gives the keys to its fields
import { S } from './state.js';

const VIEWS = Object.create(null);
const NONE = {};

export function defineView(name, view) {
  VIEWS[name] = view;
}

export const currentView = () => VIEWS[S.view] || NONE;
export const viewNamed = (name) => VIEWS[name] || NONE;

// A text field of a view, or a function giving it.
export const viewText = (value) => (typeof value === 'function' ? value() : value);

// What a click on an element with data-act="name" runs, given that element.
export const ACTIONS = Object.create(null);

export function defineActions(actions) {
  Object.assign(ACTIONS, actions);
}

// What the bar's hiding asks of the features besides the view on screen: onBarHide(run) runs
// `run` whenever the bar hides, keepBarOnBlur(held) keeps it on screen when it loses the focus
// while held() is true (a dictation under way).
const HIDE_HOOKS = [];
const BLUR_HOLDS = [];
export const onBarHide = (run) => HIDE_HOOKS.push(run);
export const keepBarOnBlur = (held) => BLUR_HOLDS.push(held);
export const barHidden = () => HIDE_HOOKS.forEach((run) => run());
export const barHeldOnBlur = () => BLUR_HOLDS.some((held) => held());
