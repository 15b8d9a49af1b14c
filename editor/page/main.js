// The page's main script: tagged messages from the plug-in, the About box with the colour mode,
// the preset dialogs, Reset, and the resize corner.
"use strict";

// The message tags (kMsgTag...) come from the plug-in's editor/message_tags.h: the page build puts
// them into a script ahead of this one.

const kUiModeAuto = 0;
const kUiModeLight = 1;
const kUiModeDark = 2;

const kChartTickMs = 42;
const kSmallScreenHeight = 900;

// The plug-in information; its "dark" member is the page's current UI mode.
document.plugInfo = { dark: kUiModeAuto };
// Set when a spectrum frame has been merged since the chart was last drawn.
var chartMustRedraw = false;

const darkSchemeQuery = window.matchMedia("(prefers-color-scheme: dark)");

// msgVal is base64; the decoded string has one character per byte, so UTF-8 text arrives as its
// bytes and can be sent back unchanged.
function OnArbitraryMessage(msgTag, msgVal) {
  let text;
  try {
    text = window.atob(msgVal);
  } catch (err) {
    return;
  }
  switch (msgTag) {
    case kMsgTagPluginInfo:
      HandlePluginInfo(text);
      break;
    case kMsgTagUserPresetList:
      HandleUserPresetList(text);
      break;
    case kMsgTagSpectrumFrame:
      HandleSpectrumFrame(text);
      break;
    default:
      break;
  }
}

function ParseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch (err) {
    return { ok: false };
  }
}

// Replaces the first occurrence of a placeholder in the text nodes under an element. Text nodes
// keep the plug-in's strings as text: nothing in them is read as markup.
function ReplaceFirstPlaceholder(element, placeholder, value) {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.nodeValue.indexOf(placeholder);
    if (at < 0) continue;
    node.nodeValue = node.nodeValue.slice(0, at) + value + node.nodeValue.slice(at + placeholder.length);
    return;
  }
}

// Strings from the plug-in hold UTF-8 bytes; what the user reads is the decoded text.
function DisplayText(value) {
  return value === undefined || value === null ? "" : TextFromUtf8ByteString(String(value));
}

function HandlePluginInfo(text) {
  const parsed = ParseJson(text);
  if (!parsed.ok || parsed.value === null || typeof parsed.value !== "object" || Array.isArray(parsed.value)) return;
  const info = parsed.value;
  document.plugInfo = info;

  const about = document.getElementById("aboutModal");
  ReplaceFirstPlaceholder(about, "{plugInfo.version}", DisplayText(info.version));
  ReplaceFirstPlaceholder(about, "{plugInfo.buildDate}", DisplayText(info.buildDate));
  ReplaceFirstPlaceholder(about, "{plugInfo.copyright}", DisplayText(info.copyright));

  for (const element of document.getElementsByClassName("track-name")) {
    element.textContent = info.trackname === "" ? "Track with no name" : DisplayText(info.trackname);
  }

  handleUIModeChange(info.dark);
}

function AddPresetOption(select, name, className) {
  const option = document.createElement("option");
  option.value = name;
  option.textContent = DisplayText(name);
  option.className = className;
  select.appendChild(option);
}

function AddPresetHeading(select, title) {
  const option = document.createElement("option");
  option.disabled = true;
  option.textContent = title;
  option.style.fontWeight = "bold";
  select.appendChild(option);
}

function HandleUserPresetList(text) {
  const parsed = ParseJson(text);
  if (!parsed.ok || !Array.isArray(parsed.value)) return;
  const select = document.getElementById("presets");
  select.replaceChildren();
  AddPresetHeading(select, "Factory Presets");
  const factory = Array.isArray(document.plugInfo.factoryPresets) ? document.plugInfo.factoryPresets : [];
  for (const name of factory) AddPresetOption(select, String(name), "factory-preset");
  AddPresetHeading(select, "User Presets");
  for (const name of parsed.value) AddPresetOption(select, String(name), "user-preset");
}

// Registered once for the life of the page: however many lists arrive, a choice sends one message.
document.getElementById("presets").addEventListener("change", (e) => {
  const option = e.target.selectedOptions[0];
  if (!option) return;
  const tag = option.classList.contains("factory-preset") ? kMsgTagLoadFactoryPreset : kMsgTagLoadUserPreset;
  SAMFUI(tag, kNoControlTag, option.value);
  document.querySelector("#loadPresetModal .btn-close").click();
});

function handleUIModeChange(mode) {
  const value = typeof mode === "number" ? mode : /^\s*[-+]?\d+\s*$/.test(String(mode)) ? parseInt(mode, 10) : NaN;
  const root = document.documentElement;
  if (value === kUiModeLight) root.setAttribute("data-bs-theme", "light");
  else if (value === kUiModeDark) root.setAttribute("data-bs-theme", "dark");
  else if (value === kUiModeAuto) root.setAttribute("data-bs-theme", darkSchemeQuery.matches ? "dark" : "light");
  if (typeof UpdateChartGridColour === "function") UpdateChartGridColour();
}

// ---- About box ----

const darkSelect = document.getElementById("dark");

document.getElementById("aboutModal").addEventListener("shown.bs.modal", () => {
  darkSelect.value = String(document.plugInfo.dark);
});

darkSelect.addEventListener("change", () => {
  document.plugInfo.dark = Number(darkSelect.value);
  handleUIModeChange(document.plugInfo.dark);
  updatePreferences();
});

function updatePreferences() {
  SAMFUI(kMsgTagSavePreferences, kNoControlTag, JSON.stringify({ dark: darkSelect.value }));
}

// The name field is ready for typing when the Save box opens.
document.getElementById("savePresetModal").addEventListener("shown.bs.modal", () => {
  const nameField = document.getElementById("presetName");
  nameField.focus();
  nameField.select();
});

// ---- Resize corner ----

function SendResizeRequest(x, y) {
  SAMFUI(kMsgTagResizeEditor, kNoControlTag, JSON.stringify({ x: x, y: y }));
}

function dragResize(e) {
  let x = e.clientX;
  // Windows' web view works in physical pixels; the page's own are CSS pixels.
  if (navigator.platform.includes("Win")) x = x * window.devicePixelRatio;
  if (x < document.uiminwidth) x = document.uiminwidth;
  if (x > document.uimaxwidth) x = document.uimaxwidth;
  SendResizeRequest(x, x / document.uiratio);
}

function CreateResizeCorner() {
  const corner = document.createElement("div");
  corner.id = "resize-corner";
  corner.style.cssText = "position:absolute;right:0px;bottom:0px;width:48px;height:48px;" +
    "border-bottom:8px solid rgb(255,205,67);border-right:8px solid rgb(255,205,67);";
  corner.addEventListener("mouseover", () => { corner.style.cursor = "nwse-resize"; });
  corner.addEventListener("mouseout", () => { corner.style.cursor = "initial"; });
  const stop = () => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", stop);
  };
  // A button released outside the window sends the page no mouse-up: the first move without a
  // button held ends the drag instead, as it does for the knob.
  const move = (e) => {
    if (e.buttons === 0) stop();
    else dragResize(e);
  };
  corner.addEventListener("mousedown", (e) => {
    e.preventDefault();
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", stop);
  });
  document.body.appendChild(corner);
}

// ---- Reset ----

// Starts a new learning and brings the spectrum into view, where its progress shows.
function OnResetClick() {
  document.getElementById("filters-view").classList.add("active");
  document.getElementById("controls-view").classList.remove("active");
  const links = document.getElementsByClassName("nav-link");
  links[0].classList.add("active");
  links[1].classList.remove("active");
  SAMFUI(kMsgTagRestartLearning, kNoControlTag, "{}");
}

// ---- Set-up, once the controls exist ----

window.addEventListener("ControlSetup", () => {
  window.addEventListener("ControlChange", (e) => {
    for (const control of GetControlByMessageId(e.detail.tag)) control.setValue(e.detail.value);
  });
  document.getElementById("reset-btn").addEventListener("click", OnResetClick);

  const root = document.documentElement;
  document.uiratio = root.clientWidth / root.clientHeight;
  document.uiminwidth = root.clientWidth / 2;
  document.uimaxwidth = root.clientWidth * 2;

  if (!navigator.userAgent.includes("iOS")) CreateResizeCorner();

  // The typed name goes as UTF-8, which is what the plug-in lists and loads presets by.
  const saveButton = document.getElementById("savePresetModalOk");
  const nameField = document.getElementById("presetName");
  saveButton.addEventListener("click", () => {
    SAMFUI(kMsgTagSaveUserPreset, kNoControlTag, Utf8ByteString(nameField.value));
  });
  nameField.addEventListener("keydown", (e) => {
    if (e.key === "Enter") saveButton.click();
  });

  darkSchemeQuery.addEventListener("change", () => handleUIModeChange(document.plugInfo.dark));

  setInterval(ChartTick, kChartTickMs);

  if (screen.height < kSmallScreenHeight) SendResizeRequest(800, 600);
});
