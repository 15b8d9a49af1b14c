// The spectrum chart: input and output spectra with a falling peak hold, the curve of the learned
// cuts between the two limits, the two limit bars, and the overlay while learning runs.
"use strict";

// Point i of every curve belongs to point i of the plug-in's frames.
var inFFT = [];
var outFFT = [];
var eq = [];

const kPeakDecayDbPerRedraw = 1;

function BodyStyle() {
  return window.getComputedStyle(document.body);
}

function GridColour() {
  return BodyStyle().getPropertyValue("--bs-secondary-bg").trim();
}

function TickFontSize() {
  return parseInt(BodyStyle().fontSize, 10);
}

// The logarithmic axis' own choice of labels, written as whole numbers with digit grouping.
function FrequencyLabel(value, index, values) {
  const label = Chart.Ticks.formatters.logarithmic(value, index, values);
  return label === "" ? label : Math.round(value).toLocaleString();
}

function LimitBar(name, frequency) {
  return {
    name: name,
    data: [{ x: frequency, y: -120 }, { x: frequency, y: 0 }],
    order: -5,
    borderWidth: 4,
    borderColor: "rgba(128,128,128,0.5)",
    backgroundColor: "rgba(128,128,128,0.5)",
    fill: "start",
    lineTension: 0,
    borderJoinStyle: "round",
    pointRadius: 0,
    spanGaps: true,
  };
}

// The index of the chart's dataset of that name: the datasets' order is their drawing order, not
// their meaning.
function ChartDatasetIndex(chart, name) {
  return chart.data.datasets.findIndex((dataset) => dataset.name === name);
}

function CreateSpectrumChart() {
  const grid = GridColour();
  const fontSize = TickFontSize();
  const context = document.getElementById("spectrum-view").getContext("2d");
  return new Chart(context, {
    type: "line",
    data: {
      datasets: [
        {
          name: "input",
          data: inFFT,
          order: 0,
          borderWidth: 2,
          borderColor: "rgba(67, 205, 255, 1.)",
          backgroundColor: "rgba(67, 205, 255, 0.5)",
          fill: "start",
          lineTension: 0.5,
          borderJoinStyle: "round",
          pointRadius: 0,
          spanGaps: true,
        },
        {
          name: "output",
          data: outFFT,
          order: 1,
          borderWidth: 2,
          borderColor: "rgba(67, 205, 255, 1.)",
          backgroundColor: "rgba(67, 205, 255, 1.)",
          fill: "start",
          lineTension: 0.5,
          borderJoinStyle: "round",
          pointRadius: 0,
          spanGaps: true,
        },
        {
          name: "cuts",
          data: eq,
          order: 2,
          yAxisID: "B",
          borderWidth: 2,
          backgroundColor: "rgba(255, 67, 255, 0.5)",
          fill: "end",
          lineTension: 0.5,
          borderJoinStyle: "round",
          pointRadius: 0,
          spanGaps: true,
        },
        LimitBar("lower limit", 20),
        LimitBar("upper limit", 20000),
      ],
    },
    options: {
      animation: { duration: 0, easing: "linear" },
      responsive: true,
      maintainAspectRatio: false,
      legend: { display: false },
      plugins: { filler: { propagate: false } },
      scales: {
        xAxes: [{
          type: "logarithmic",
          position: "bottom",
          ticks: {
            min: 20,
            max: 20000,
            minRotation: 45,
            maxRotation: 45,
            display: true,
            stepSize: 1000,
            autoSkip: false,
            fontSize: fontSize,
            callback: FrequencyLabel,
          },
          gridLines: { color: grid, zeroLineColor: grid },
        }],
        yAxes: [
          {
            id: "A",
            type: "linear",
            position: "left",
            ticks: { min: -60, max: 0, stepSize: 1, fontSize: fontSize },
            gridLines: { color: grid, zeroLineColor: grid },
          },
          {
            id: "B",
            type: "linear",
            position: "right",
            ticks: { min: -20, max: 0, stepSize: 1, fontSize: fontSize },
          },
        ],
      },
    },
  });
}

document.freqChart = CreateSpectrumChart();

// Font size and grid colours live in the chart's options, which only a full update applies (it also
// lays out the axes again). A frame alone changes only the points, so most redraws skip that work.
var chartOptionsChanged = false;
var chartTickFontSize = TickFontSize();

function ChartScales() {
  const scales = document.freqChart.options.scales;
  return { x: scales.xAxes[0], a: scales.yAxes[0], b: scales.yAxes[1] };
}

// The grid of the x axis and of axis A follows the colour mode; it shows at the next redraw.
function UpdateChartGridColour() {
  const colour = GridColour();
  const { x, a } = ChartScales();
  for (const axis of [x, a]) {
    axis.gridLines.color = colour;
    axis.gridLines.zeroLineColor = colour;
  }
  chartOptionsChanged = true;
}

function LimitFieldValue(id) {
  return Number(document.getElementById(id).value);
}

// Merges a frame into the curves; the chart tick draws it.
function HandleSpectrumFrame(text) {
  const parsed = ParseJson(text);
  if (!parsed.ok) return;
  const frame = parsed.value;
  if (frame === null || typeof frame !== "object" || !Array.isArray(frame.in)) return;
  const freqs = Array.isArray(frame.freqs) ? frame.freqs : [];
  const input = frame.in;
  const output = Array.isArray(frame.out) ? frame.out : [];
  const cuts = Array.isArray(frame.eq) ? frame.eq : [];

  const low = LimitFieldValue("low-limit");
  const up = LimitFieldValue("up-limit");

  for (let i = 0; i < input.length; ++i) {
    const frequency = freqs[i];
    if (i < inFFT.length) {
      // Peak hold: a held level is replaced only by a higher one.
      if (input[i] > inFFT[i].y) {
        inFFT[i].x = frequency;
        inFFT[i].y = input[i];
      }
      if (output[i] > outFFT[i].y) {
        outFFT[i].x = frequency;
        outFFT[i].y = output[i];
      }
      eq[i].x = frequency;
      eq[i].y = cuts[i];
    } else {
      inFFT[i] = { x: frequency, y: input[i] };
      outFFT[i] = { x: frequency, y: output[i] };
      eq[i] = { x: frequency, y: cuts[i] };
    }
    // No cut is shown outside the limits; a frequency on a limit keeps its value.
    if (frequency < low || frequency > up) eq[i].y = 0;
  }

  const chart = document.freqChart;
  const datasets = chart.data.datasets;
  for (const point of datasets[ChartDatasetIndex(chart, "lower limit")].data) point.x = low;
  for (const point of datasets[ChartDatasetIndex(chart, "upper limit")].data) point.x = up;

  const view = document.getElementsByClassName("spectrum-view")[0];
  if (view) view.classList.toggle("analysis", frame.complete === false);

  chartMustRedraw = true;
}

// The points and limits the chart last drew. Drawing is most of what an open editor costs, and a
// silent track sends the same floor levels frame after frame: the same picture is not drawn again.
var chartDrawnCurves = null;

function ChartCurveState() {
  const chart = document.freqChart;
  const bars = ["lower limit", "upper limit"].map((name) => chart.data.datasets[ChartDatasetIndex(chart, name)].data);
  const curves = [inFFT, outFFT, eq, ...bars];
  const state = new Float64Array(2 * curves.reduce((n, curve) => n + curve.length, 0));
  let at = 0;
  for (const curve of curves) {
    for (const point of curve) {
      state[at++] = point.x;
      state[at++] = point.y;
    }
  }
  return state;
}

function SameCurveState(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  // Object.is: a missing level (NaN) equals itself, and the picture with it.
  for (let i = 0; i < a.length; ++i) if (!Object.is(a[i], b[i])) return false;
  return true;
}

// Every 42 ms from ControlSetup on: follow the page's font size, and draw when a frame came in.
function ChartTick() {
  const chart = document.freqChart;
  const fontSize = TickFontSize();
  if (fontSize !== chartTickFontSize) {
    const { x, a, b } = ChartScales();
    x.ticks.fontSize = fontSize;
    a.ticks.fontSize = fontSize;
    b.ticks.fontSize = fontSize;
    chartTickFontSize = fontSize;
    chartOptionsChanged = true;
  }

  if (!chartMustRedraw) return;
  // Only a full update makes the elements of new points: a partial one would draw none of them.
  const pointsChanged = ["input", "output", "cuts"].map((name) => ChartDatasetIndex(chart, name)).some((d) =>
    chart.getDatasetMeta(d).data.length !== chart.data.datasets[d].data.length);
  const curves = ChartCurveState();
  if (chartOptionsChanged || pointsChanged || typeof chart.updateDatasets !== "function") {
    chart.update({ duration: 0 });
    chartOptionsChanged = false;
  } else if (!SameCurveState(curves, chartDrawnCurves)) {
    chart.updateDatasets();
    chart.render({ duration: 0 });
  }
  chartDrawnCurves = curves;
  for (let i = 0; i < inFFT.length; ++i) {
    inFFT[i].y -= kPeakDecayDbPerRedraw;
    if (outFFT[i]) outFFT[i].y -= kPeakDecayDbPerRedraw;
  }
  chartMustRedraw = false;
}
