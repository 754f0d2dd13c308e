// Dictation in the real program: a private PulseAudio server whose null sink's monitor is the
// microphone, espeak-ng speech played into it, and a tiny speech model in the data folder.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { App, BUILD, makeHome, paths, stopAll, until, LIMIT } = require('./lib/app');

const xdotool = (...args) => execFileSync('xdotool', args);

// A PulseAudio server of this test only, stopped by its own process id.
async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-e2e-pulse-'));
  fs.chmodSync(dir, 0o700);
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir };
  const proc = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    `--log-target=file:${dir}/pulseaudio.log`,
    '-L', `module-native-protocol-unix auth-anonymous=1 socket=${dir}/native`,
    '-L', 'module-null-sink sink_name=t format=s16le rate=48000 channels=2'], { env, stdio: 'ignore' });
  const address = `unix:${dir}/native`;
  await until(() => {
    if (!fs.existsSync(path.join(dir, 'native'))) return false;
    try {
      execFileSync('pactl', ['-s', address, 'set-default-source', 't.monitor'], { stdio: 'ignore' });
      return true;
    } catch {
      return false;
    }
  }, LIMIT, 'the PulseAudio server');
  return {
    address,
    play: (wav) => execFileSync('paplay', ['-s', address, '-d', 't', wav]),
    stop() {
      proc.kill('SIGTERM');
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

describe('dictation in the program', () => {
  let pulse;
  let app;
  let speech;

  before(async () => {
    pulse = await startPulse();
    const home = makeHome();
    const models = path.join(paths(home).data, 'models');
    fs.mkdirSync(models, { recursive: true });
    const model = path.join(models, 'ggml-base.bin');
    execFileSync(path.join(BUILD, 'tests/support/oskelt-tiny-model'), [model, '--says', ' bonjour']);
    const digest = crypto.createHash('sha256').update(fs.readFileSync(model)).digest('hex');
    speech = path.join(home, 'parole.wav');
    execFileSync('espeak-ng', ['-v', 'fr', '-w', speech, 'Bonjour, voici ce que je voulais dire.']);
    // Nothing is downloaded: the model is there, and the source is a closed local port that
    // gives the tiny model's digest as the base model's.
    const source = `http://127.0.0.1:9/ base=${digest}`;
    app = await App.start({ home, args: ['--hidden'], env: { PULSE_SERVER: pulse.address, OSKELT_MODEL_SOURCE: source } });
    await app.attach();
    await app.showBar();
  });

  after(() => stopAll(app, pulse));

  test('Ctrl+D, speech, the stop after it and the text in the query box', async () => {
    xdotool('type', '--delay', '20', 'note');
    await until(() => app.eval('document.getElementById("q").value === "note"'), undefined, 'the typed word');
    xdotool('key', 'ctrl+d');
    await until(() => app.eval('oskeltPage.dictationState() === "rec"'), undefined, 'the recording');
    assert.equal(await app.eval('document.getElementById("mic").className'), 'mic on');

    // The speaker starts once the meter moves: the first windows of a recording measure the
    // room's noise, and speech inside them would be taken for it.
    const floorWindows = 12;
    await until(async () => (await app.events('dictation-level')).length >= floorWindows, undefined, 'the meter');
    pulse.play(speech);
    // whisper.cpp runs on every core: on a busy machine its threads wait for each other.
    const state = () => app.eval('oskeltPage.dictationState()');
    await until(async () => (await state()) === 'idle', 180000, 'the transcription').catch((err) => {
      throw new Error(`${err.message}: ${app.stderr}`);
    });
    const shown = await app.eval('document.getElementById("body").innerText');
    assert.equal(await app.eval('document.getElementById("q").value'), 'note bonjour', `${shown}\n${app.stderr}`);
    assert.equal(await app.eval('document.activeElement.id'), 'q');
    assert.deepEqual(await app.eval('__rec.errors'), []);
    assert.equal(await app.eval('oskeltPage.S.view'), 'main');
  });

  test('dictation_models answers which model files are there', async () => {
    assert.deepEqual(await app.invoke('dictation_models', {}), {
      ok: [{ id: 'base', size: '142 Mo', present: true }, { id: 'small', size: '466 Mo', present: false }],
    });
  });
});
