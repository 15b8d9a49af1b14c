// The page's half of the plug-in conversation: the functions the plug-in calls (SPVFD, SCVFD,
// SCMFD, SAMFD, SMMFD, SSMFD) and the ones that post messages to it (SPVFUI, SAMFUI, ...).
// IPlugSendMsg is put into the page by the host web view before any script runs; in an ordinary
// browser it does not exist and every message is dropped.
"use strict";

// Parameter descriptions as they arrived, in arrival order.
var parameters = [];

// kNoControlTag and kMsgTagParamDescription come from the plug-in's headers, in a script the page
// build puts ahead of this one.

// ---- called by the plug-in ----

function SPVFD(paramIdx, val) {
  OnParamChange(paramIdx, val);
}

function SCVFD(ctrlTag, val) {
  window.dispatchEvent(new CustomEvent("ControlChange", { detail: { tag: ctrlTag, value: val } }));
}

function SCMFD(ctrlTag, msgTag, msgSize, msg) {
  if (msgTag !== kMsgTagParamDescription) return;
  SetupControls();
  const description = JSON.parse(window.atob(msg));
  parameters.push(description);
  for (const control of GetControlByParamId(description.id)) control.setParamData(description);
}

function SAMFD(msgTag, dataSize, msg) {
  OnArbitraryMessage(msgTag, msg);
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  console.log("Got MIDI Message", statusByte, dataByte1, dataByte2);
}

function SSMFD(offset, size, msg) {
  console.log("Got Sysex Message", offset, size);
}

// ---- sent to the plug-in ----

function SendToPlugin(message) {
  if (typeof IPlugSendMsg === "function") IPlugSendMsg(message);
}

function SPVFUI(paramIdx, value) {
  SendToPlugin({ msg: "SPVFUI", paramIdx: paramIdx, value: value });
}

function BPCFUI(paramIdx) {
  SendToPlugin({ msg: "BPCFUI", paramIdx: paramIdx });
}

function EPCFUI(paramIdx) {
  SendToPlugin({ msg: "EPCFUI", paramIdx: paramIdx });
}

// The text's characters are sent as bytes (base64), so a name that came from the plug-in as one
// character per UTF-8 byte goes back unchanged. Text holding a character above U+00FF cannot be
// taken byte for byte; it is sent as UTF-8 instead of being lost.
function SAMFUI(msgTag, ctrlTag = kNoControlTag, data = 0) {
  const text = String(data);
  let encoded;
  try {
    encoded = window.btoa(text);
  } catch (err) {
    encoded = window.btoa(Utf8ByteString(text));
  }
  SendToPlugin({ msg: "SAMFUI", msgTag: msgTag, ctrlTag: ctrlTag, data: encoded });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  SendToPlugin({ msg: "SMMFUI", statusByte: statusByte, dataByte1: dataByte1, dataByte2: dataByte2 });
}

function SSMFUI(data = 0) {
  SendToPlugin({ msg: "SSMFUI", data: data });
}

function GetParameterInfo(paramIdx) {
  return parameters.find((description) => description.id === paramIdx) || null;
}

// ---- text as bytes ----

// The UTF-8 bytes of a text, one character (U+0000 to U+00FF) per byte.
function Utf8ByteString(text) {
  let bytes = "";
  for (const byte of new TextEncoder().encode(text)) bytes += String.fromCharCode(byte);
  return bytes;
}

// Reads one character per byte as UTF-8 for display; bytes that are not UTF-8 show as U+FFFD.
function TextFromUtf8ByteString(bytes) {
  // A character above U+00FF is no byte: such text is already text.
  if (/[^\u0000-\u00ff]/.test(bytes)) return bytes;
  const data = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) data[i] = bytes.charCodeAt(i) & 0xff;
  return new TextDecoder("utf-8").decode(data);
}
