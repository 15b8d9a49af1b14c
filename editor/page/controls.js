// Control objects bound to the page's markup. Every control holds its parameter's normalised value
// (0 to 1), converts to and from plain values with the description's display type, and sends each
// change it makes to the plug-in with SPVFUI.
"use strict";

const kDisplayLinear = 0;
const kDisplayLog = 1;
const kDisplayExp = 2;
const kDisplaySquared = 3;
const kDisplaySquareRoot = 4;
const kDisplayCubed = 5;
const kDisplayCubeRoot = 6;

// The page's control objects, in the order they were added.
var controls = [];

function AddControl(controlObj) {
  controls.push(controlObj);
}

function GetControlByParamId(id) {
  // Loose on purpose: attribute text "3" and the number 3 name the same parameter.
  return controls.filter((control) => control.getParamIdx() == id);
}

function GetControlByMessageId(id) {
  return controls.filter((control) => control.getMessageIdx() == id);
}

function GetControlById(id) {
  return controls.find((control) => control.getDomElement() && control.getDomElement().id === id);
}

// The element's computed size in pixels; 0 while it is not laid out.
function ComputedSize(element) {
  const style = window.getComputedStyle(element);
  return { width: parseFloat(style.width) || 0, height: parseFloat(style.height) || 0 };
}

// The element of a class inside the control, or inside the document of an embedded SVG object.
function FindPart(element, className) {
  const part = element.querySelector("." + className);
  if (part) return part;
  const object = element.querySelector("object");
  const inner = object && object.contentDocument;
  return inner ? inner.querySelector("." + className) : null;
}

class iControl {
  constructor(options) {
    const paramData = options.paramData;
    this._domElement = document.getElementById(options.id);
    this._paramIdx = paramData ? Number(paramData.id) : -1;
    this._minVal = paramData ? Number(paramData.min) : 0;
    this._maxVal = paramData ? Number(paramData.max) : 1;
    this._defaultVal = paramData ? Number(paramData.default) : 0;
    this._value = paramData ? this._defaultVal : 0;
    this._step = paramData ? 1 / Number(paramData.step) : 10;
    this._displayType = paramData ? Number(paramData.displayType) : kDisplayLinear;
    this._label = paramData ? paramData.label : "";
    this._paramData = paramData;
    this._receiveMessage = options.messageId !== undefined ? options.messageId : -1;
    this._captured = false;
    this._informHostOfParamChange = true;
    this._changeCallback = () => {};
    this._width = 0;
    this._height = 0;

    this._domElement.addEventListener("dblclick", () => this.setValue(this.toNormalized(this._defaultVal)));
  }

  fromNormalized(value) {
    const min = this._minVal, max = this._maxVal;
    switch (this._displayType) {
      case kDisplayLinear:
        return min + (max - min) * value;
      case kDisplayLog: {
        const floor = Math.max(min, 0.000001);
        return Math.exp(Math.log(floor) + value * Math.log(max / floor));
      }
      case kDisplaySquared:
        return min + Math.pow(value, 0.5) * (max - min);
      case kDisplaySquareRoot:
        return min + Math.pow(value, 2) * (max - min);
      case kDisplayCubed:
        return min + Math.pow(value, 0.3) * (max - min);
      case kDisplayCubeRoot:
        return min + Math.pow(value, 3) * (max - min);
      default:
        return undefined;
    }
  }

  toNormalized(value) {
    const min = this._minVal, max = this._maxVal;
    switch (this._displayType) {
      case kDisplayLinear:
        return (value - min) / (max - min);
      case kDisplayLog: {
        const floor = Math.max(min, 0.000001);
        // One logarithm of the ratio keeps the ends exact: the maximum maps to 1, not 0.9999999999999999.
        return Math.log(value / floor) / Math.log(max / floor);
      }
      case kDisplaySquared:
        return Math.pow((value - min) / (max - min), 2);
      case kDisplaySquareRoot:
        return Math.pow((value - min) / (max - min), 1 / 2);
      case kDisplayCubed:
        return Math.pow((value - min) / (max - min), 1 / 0.3);
      case kDisplayCubeRoot:
        return Math.pow((value - min) / (max - min), 1 / 3);
      default:
        return undefined;
    }
  }

  setValue(value) {
    if (value > 1) value = 1;
    else if (value < 0) value = 0;
    // A value that is no number (a range not yet described, an unknown display type) is never
    // stored or sent: the plug-in would read it as null.
    if (typeof value !== "number" || Number.isNaN(value)) return;
    if (value === this._value) return;
    this._value = value;
    if (this._informHostOfParamChange) SPVFUI(this._paramIdx, value);
    this._changeCallback(this.fromNormalized(value));
    this._domElement.dispatchEvent(new Event("change"));
    // Other controls of the same parameter follow without sending: this one has told the plug-in
    // already, or the value came from the plug-in and must not be echoed.
    for (const other of GetControlByParamId(this._paramIdx)) {
      if (other === this) continue;
      const informs = other._informHostOfParamChange;
      other.setInformHostOfParamChange(false);
      other.setValue(value);
      other.setInformHostOfParamChange(informs);
    }
  }

  getValue() {
    return this._value;
  }

  getParamIdx() {
    return this._paramIdx;
  }

  getMessageIdx() {
    return this._receiveMessage;
  }

  setMessageIdx(idx) {
    this._receiveMessage = idx;
  }

  getDomElement() {
    return this._domElement;
  }

  setCaptured(toggle) {
    this._captured = toggle;
  }

  isCaptured() {
    return this._captured;
  }

  setInformHostOfParamChange(toggle) {
    this._informHostOfParamChange = toggle;
  }

  setChangeCallback(func) {
    this._changeCallback = func;
  }

  setParamData(paramData) {
    this._paramData = paramData;
    this._minVal = paramData.min;
    this._maxVal = paramData.max;
    this._defaultVal = paramData.default;
    this._step = 1 / paramData.step;
    this._displayType = paramData.displayType;
    this._label = paramData.label;
  }

  // The plain value rounded to the parameter's step, as the value fields show it.
  displayText() {
    const plain = this.fromNormalized(this._value);
    return String(Math.round(plain * this._step) / this._step);
  }
}

// Vertical dragging with mouse and touch. Moving by the element's full height changes the value by
// 0.5 / gearing; holding Shift makes it four times finer.
class iDraggable extends iControl {
  constructor(options) {
    super(options);
    this._startX = 0;
    this._startY = 0;
    this._endX = 0;
    this._endY = 0;
    this._gearing = 4;
    this._fineDrag = false;

    const element = this._domElement;
    this._measure();
    new MutationObserver(() => this._measure()).observe(element, { attributes: true, childList: true, subtree: true });

    element.addEventListener("mousedown", (e) => this._press(e));
    element.addEventListener("touchstart", (e) => this._press(e));
    element.addEventListener("touchend", () => this._release());
    document.addEventListener("mousemove", (e) => this._move(e));
    document.addEventListener("touchmove", (e) => this._move(e));
    document.addEventListener("mouseup", () => this._release());
    element.addEventListener("mouseover", () => {
      if (!this._captured) element.style.cursor = "ns-resize";
    });
    element.addEventListener("mouseout", () => {
      if (!this._captured) element.style.cursor = "initial";
    });
    document.addEventListener("keydown", (e) => {
      if (e.key === "Shift") this._setFineDrag(true);
    });
    document.addEventListener("keyup", (e) => {
      if (e.key === "Shift") this._setFineDrag(false);
    });
    // A Shift released while the window had no focus sends no key-up; dragging must not stay fine.
    window.addEventListener("blur", () => this._setFineDrag(false));
  }

  _setFineDrag(fine) {
    if (fine === this._fineDrag) return;
    this._fineDrag = fine;
    if (fine) this._gearing *= 4;
    else this._gearing /= 4;
  }

  _measure() {
    const size = ComputedSize(this._domElement);
    this._width = size.width;
    this._height = size.height;
  }

  _pointerPosition(e, isPress) {
    if (e.type === "touchstart" || e.type === "touchmove") {
      const touch = e.changedTouches[0];
      return { x: touch.clientX, y: touch.clientY };
    }
    if (e.buttons === 1) {
      if (!isPress) e.preventDefault();
      return { x: e.clientX, y: e.clientY };
    }
    return { x: -1, y: -1 };
  }

  _press(e) {
    const position = this._pointerPosition(e, true);
    this._startX = position.x;
    this._startY = position.y;
    this.setCaptured(true);
    this._domElement.classList.add("captured-control");
  }

  _move(e) {
    if (!this._captured) return;
    // The button was released outside the window, where no mouse-up reaches the page: the drag is
    // over, and a captured control would ignore the plug-in's values until the next click.
    if (e.type === "mousemove" && e.buttons === 0) {
      this._release();
      return;
    }
    const position = this._pointerPosition(e, false);
    this._endX = position.x;
    this._endY = position.y;
    // Without a known start (a press by another button) there is no distance to apply.
    const delta = position.y !== -1 && this._startY !== -1 && this._height > 0
      ? ((this._startY - position.y) / this._height) * 0.5 / this._gearing
      : 0;
    this.setValue(this._value + delta);
    this._startX = position.x;
    this._startY = position.y;
  }

  _release() {
    if (!this._captured) return;
    this.setCaptured(false);
    this._domElement.classList.remove("captured-control");
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  }
}

// Wires a number field that shows the control's value and takes typed values.
function BindValueField(field, control, typedValue) {
  const commit = () => control.setValue(control.toNormalized(typedValue(field.value)));
  field.addEventListener("click", () => field.select());
  field.addEventListener("blur", commit);
  field.addEventListener("keypress", (e) => {
    if (e.key !== "Enter") return;
    commit();
    field.blur();
  });
}

class iRotatingKnob extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 2;
    this._knob = this._domElement;
    this._rotator = FindPart(this._knob, "rotator");
    this._minAngle = -135;
    this._maxAngle = 135;
    this._angle = this._minAngle;
    this._inputValue = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    // The knob's own field takes its text as it stands: an empty field counts as 0.
    if (this._inputValue) BindValueField(this._inputValue, this, (text) => text);
    this.setValue(this._value);
  }

  setValue(value) {
    super.setValue(value);
    this.updateKnob();
  }

  updateKnob() {
    const angle = this._minAngle + (this._maxAngle - this._minAngle) * this._value;
    this._angle = Math.min(this._maxAngle, Math.max(this._minAngle, angle));
    if (this._rotator) this._rotator.style.transform = `rotate(${this._angle}deg)`;
    if (this._inputValue) this._inputValue.value = this.displayText();
  }
}

class iVerticalFader extends iDraggable {
  constructor(options) {
    super(options);
    this._cursor = FindPart(this._domElement, "cursor");
    this._inputValue = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    if (this._inputValue) BindValueField(this._inputValue, this, (text) => text);
    this.setValue(this._value);
    this._gearing = this._fineDrag ? 2 : 0.5;
  }

  setValue(value) {
    super.setValue(value);
    this.updateFader();
  }

  updateFader() {
    if (this._cursor) {
      const travel = ComputedSize(this._domElement).height - ComputedSize(this._cursor).height;
      this._cursor.style.transform = `translateY(${-this._value * travel}px)`;
    }
    if (this._inputValue) this._inputValue.value = this.displayText();
  }
}

// A number field that is dragged like a knob and shows its own value.
class iDraggableInput extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 4;
    BindValueField(this._domElement, this, (text) => Number(text));
    this.setValue(this._value);
  }

  setValue(value) {
    super.setValue(value);
    this._domElement.value = this.displayText();
  }
}

class iSwitch extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", () => {
      this.setValue(this._value === 0 ? 1 : 0);
      this._domElement.blur();
    });
  }

  setValue(value) {
    super.setValue(value);
    this.updateSwitch();
  }

  updateSwitch() {
    if (this._domElement.type === "checkbox") this._domElement.checked = this._value === 1;
  }
}

class iSelect extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("change", (e) => {
      // The control's own change events come back here and find the value unchanged; only the
      // user's choice takes the focus away.
      if (e.isTrusted) this._domElement.blur();
      this.setValue(this.toNormalized(Number(this._domElement.value)));
    });
  }

  setValue(value) {
    const clamped = Math.min(1, Math.max(0, value));
    const plain = this.fromNormalized(clamped);
    if (Number.isFinite(plain)) this._domElement.value = String(Math.round(plain));
    super.setValue(value);
  }
}

class iRadio extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", () => {
      this._domElement.blur();
      this.setValue(this.toNormalized(Number(this._domElement.getAttribute("value"))));
    });
  }

  setValue(value) {
    super.setValue(value);
    const own = Number(this._domElement.getAttribute("value"));
    // The round trip through the mapping is not exact, so "equal" allows for rounding.
    const plain = this.fromNormalized(this._value);
    this._domElement.checked = Math.abs(own - plain) <= 1e-9 * Math.max(1, Math.abs(own));
  }
}

class iText extends iControl {
  constructor(options) {
    super(options);
    this._typing = false;
    this._domElement.addEventListener("input", () => {
      this._typing = true;
      this.setValue(this.toNormalized(Number(this._domElement.value)));
      this._typing = false;
    });
  }

  setValue(value) {
    super.setValue(value);
    // The user's own typing is not rewritten under the cursor.
    if (!this._typing) this._domElement.value = String(this.fromNormalized(this._value));
  }
}

// A column of segments lit up to a level, with a peak segment; driven by messages, never sends.
class iSegmentMeter extends iControl {
  constructor(options) {
    super(options);
    this._minVal = Number(options.minVal);
    this._maxVal = Number(options.maxVal);
    this._meterValue = this._minVal - 1;
    this._peak = this._minVal;
    this._informHostOfParamChange = false;
    this._drawTimer = setInterval(() => this.updateMeter(), 10);
    this._fallTimer = setInterval(() => {
      if (this._meterValue > this._minVal - 1) {
        this._meterValue -= 1;
        if (this._minVal === 0 && this._meterValue < 0) this._meterValue = 0;
      }
    }, 100);
    this._peakTimer = setInterval(() => {
      this._peak = this._minVal - 1;
    }, 3000);
  }

  setValue(value) {
    const level = Math.floor(value);
    if (!(level > this._meterValue)) return;
    this._meterValue = Math.min(level, this._maxVal);
    if (this._meterValue > this._peak) this._peak = this._meterValue;
  }

  updateMeter() {
    for (const segment of this._domElement.children) {
      const at = Number(segment.dataset.value);
      const lit = at <= this._meterValue || (this._peak > this._minVal && at === this._peak);
      segment.classList.toggle("meter-on", lit);
    }
  }
}

// An analogue needle meter drawn in SVG with a dB scale; driven by messages, never sends.
class iNeedleVUMeter extends iControl {
  constructor(options) {
    super(options);
    this._informHostOfParamChange = false;
    const ticks = options.ticks ? String(options.ticks).split(",").map(Number) : [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
    this._ticks = ticks.filter(Number.isFinite).sort((a, b) => a - b);
    this._level = this._ticks[0];
    this._needleLevel = this._ticks[0];
    this._alpha = Math.pow(0.001, 1 / (0.3 * 60));
    this._drawnAngle = null;
    this._build();
    const frame = () => {
      this.updateMeter();
      window.requestAnimationFrame(frame);
    };
    window.requestAnimationFrame(frame);
  }

  static x(level) {
    return (Math.exp(Math.log(1.055) * 2.1 * level) * 400) / 1.5;
  }

  _build() {
    const ns = "http://www.w3.org/2000/svg";
    const svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 400 220");
    svg.setAttribute("width", "100%");
    for (const tick of this._ticks) {
      const x = iNeedleVUMeter.x(tick);
      const angle = Math.atan((x - 200) / 220);
      const colour = tick > 0 ? "red" : "currentColor";
      const line = document.createElementNS(ns, "line");
      line.setAttribute("x1", 200 + Math.sin(angle) * 170);
      line.setAttribute("y1", 220 - Math.cos(angle) * 170);
      line.setAttribute("x2", 200 + Math.sin(angle) * 190);
      line.setAttribute("y2", 220 - Math.cos(angle) * 190);
      line.setAttribute("stroke", colour);
      line.setAttribute("stroke-width", "3");
      svg.appendChild(line);
      const label = document.createElementNS(ns, "text");
      label.setAttribute("x", 200 + Math.sin(angle) * 205);
      label.setAttribute("y", 220 - Math.cos(angle) * 205);
      label.setAttribute("text-anchor", "middle");
      label.setAttribute("font-size", "14");
      label.setAttribute("fill", colour);
      label.textContent = String(tick);
      svg.appendChild(label);
    }
    this._needle = document.createElementNS(ns, "line");
    this._needle.setAttribute("x1", "200");
    this._needle.setAttribute("y1", "220");
    this._needle.setAttribute("x2", "200");
    this._needle.setAttribute("y2", "30");
    this._needle.setAttribute("stroke", "currentColor");
    this._needle.setAttribute("stroke-width", "2");
    svg.appendChild(this._needle);
    this._domElement.appendChild(svg);
  }

  setValue(value) {
    this._level = Number(value);
  }

  updateMeter() {
    const low = this._ticks[0], high = this._ticks[this._ticks.length - 1];
    for (let pass = 0; pass < 2; ++pass) {
      this._needleLevel = this._alpha * (this._needleLevel - this._level) + this._level;
    }
    this._needleLevel = Math.min(high, Math.max(low, this._needleLevel));
    const angle = (Math.atan((iNeedleVUMeter.x(this._needleLevel) - 200) / 220) * 180) / Math.PI;
    // Only a visible change touches the document.
    if (this._drawnAngle !== null && Math.abs(angle - this._drawnAngle) < 0.01) return;
    this._drawnAngle = angle;
    this._needle.setAttribute("transform", `rotate(${angle} 200 220)`);
  }
}

// Control classes by name, for markup that names a kind not listed in SetupControls.
const kControlClasses = {
  iControl, iDraggable, iRotatingKnob, iVerticalFader, iDraggableInput,
  iSwitch, iSelect, iRadio, iText, iSegmentMeter, iNeedleVUMeter,
};

function SetupControls() {
  if (controls.length > 0) return;

  for (const element of document.querySelectorAll("[data-messageid]")) {
    const messageId = element.getAttribute("data-messageid");
    const kind = element.getAttribute("data-controltype");
    if (kind === "segment-meter") {
      AddControl(new iSegmentMeter({
        id: element.id,
        messageId: messageId,
        minVal: element.getAttribute("data-minval"),
        maxVal: element.getAttribute("data-maxval"),
      }));
    } else if (kind === "vumeter") {
      AddControl(new iNeedleVUMeter({ id: element.id, messageId: messageId, ticks: element.getAttribute("data-ticks") }));
    }
  }

  for (const element of document.querySelectorAll("[data-paramid]")) {
    const paramData = {
      id: element.getAttribute("data-paramid"),
      min: element.getAttribute("data-min"),
      max: element.getAttribute("data-max"),
      default: element.getAttribute("data-default"),
      step: element.getAttribute("data-step"),
      displayType: element.getAttribute("data-displaytype"),
      label: element.getAttribute("data-label"),
    };
    const id = element.id;
    const kind = element.getAttribute("data-controltype");
    let control;
    switch (kind) {
      case "knob":
        control = new iRotatingKnob({ id, paramData, inputValueId: id + "-val" });
        break;
      case "vertical-fader":
        control = new iVerticalFader({ id, paramData, inputValueId: id + "-val" });
        break;
      case "switch":
        control = new iSwitch({ id, paramData });
        break;
      case "draggable-input":
        control = new iDraggableInput({ id, paramData });
        break;
      case "select":
        control = new iSelect({ id, paramData });
        break;
      case "radio":
        control = new iRadio({ id, paramData });
        break;
      default: {
        const className = "i" + kind;
        console.log("SetupControls: " + className);
        const ControlClass = kControlClasses[className];
        if (!ControlClass) throw new Error("SetupControls: no control class " + className);
        control = new ControlClass({ id, paramData });
      }
    }
    AddControl(control);
  }

  window.dispatchEvent(new Event("ControlSetup"));
}

function OnParamChange(paramIdx, val) {
  for (const control of controls) {
    if (control.getParamIdx() != paramIdx || control.isCaptured()) continue;
    control.setInformHostOfParamChange(false);
    control.setValue(val);
    control.setInformHostOfParamChange(true);
  }
}
