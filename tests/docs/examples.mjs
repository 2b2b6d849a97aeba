// The documents' examples run against the built tool. Each example is a shell
// transcript: "$ command" lines (continued on "> " lines), then the output
// expected of that command, standard error and standard output together; a
// line "..." stands for any number of lines. A command must end with status
// 0 unless the next one is "echo $?", which sees the status of the one before.
// The examples of one document run in order in one folder that starts as
// fixtureFolder lays it out: the source tree's sample image at
// samples/sample-50MHz.bin and its copy GENZFR.BIN, as a newcomer has them.
//   node tests/docs/examples.mjs BINARY README.md docs/quarzset.1
// In README.md an example is the fenced block after a line "<!-- example -->";
// in the manual, every .EX block of the EXAMPLES section.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { fixtureFolder, runShell } from "./tool.mjs";

const [binary, ...documents] = process.argv.slice(2);

function markdownExamples(text) {
  const examples = [];
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].trim() !== "<!-- example -->") continue;
    const start = i + 1;
    if (!/^```/.test(lines[start] ?? "")) throw new Error(`line ${start + 1}: an example marker not before a fenced block`);
    let end = start + 1;
    while (end < lines.length && !/^```/.test(lines[end])) end++;
    examples.push({ line: start + 2, lines: lines.slice(start + 1, end) });
    i = end;
  }
  return examples;
}

// The text a man(7) example block shows, for the escapes the manual uses.
function roffText(line) {
  return line
    .replace(/\\f[BIRP]/g, "")
    .replace(/\\&/g, "")
    .replace(/\\-/g, "-")
    .replace(/\\\(aq/g, "'")
    .replace(/\\\(mu/g, "\u00d7")
    .replace(/\\~/g, " ")
    .replace(/\\e/g, "\\");
}

function manualExamples(text) {
  const examples = [];
  const lines = text.split("\n");
  let inSection = false;
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].startsWith(".SH ")) inSection = lines[i] === ".SH EXAMPLES";
    if (!inSection || lines[i] !== ".EX") continue;
    let end = i + 1;
    while (end < lines.length && lines[end] !== ".EE") end++;
    examples.push({ line: i + 2, lines: lines.slice(i + 1, end).map(roffText) });
    i = end;
  }
  return examples;
}

// Splits a transcript into its commands and the output each expects.
function transcript(example) {
  const steps = [];
  for (const line of example.lines) {
    if (line.startsWith("$ ")) steps.push({ command: line.slice(2), expected: [] });
    else if (line.startsWith("> ") && steps.length && !steps.at(-1).expected.length) steps.at(-1).command += "\n" + line.slice(2);
    else if (steps.length) steps.at(-1).expected.push(line);
    else throw new Error(`line ${example.line}: an example that does not start with "$ "`);
  }
  return steps;
}

// Whether the output's lines are the expected ones, "..." matching any run.
function matches(expected, actual) {
  if (!expected.length) return !actual.length;
  if (expected[0] === "...") {
    for (let skip = 0; skip <= actual.length; skip++) if (matches(expected.slice(1), actual.slice(skip))) return true;
    return false;
  }
  return actual.length > 0 && expected[0] === actual[0] && matches(expected.slice(1), actual.slice(1));
}

let passed = 0;
let failed = 0;
for (const document of documents) {
  const text = readFileSync(document, "latin1");
  const examples = document.endsWith(".md") ? markdownExamples(text) : manualExamples(text);
  if (!examples.length) {
    console.log(`FAIL ${basename(document)}: no examples found`);
    failed++;
    continue;
  }
  const folder = fixtureFolder(binary);
  let status = 0;
  for (const example of examples) {
    const steps = transcript(example);
    steps.forEach((step, index) => {
      const run = runShell(folder, `(exit ${status})\n${step.command}`);
      const actual = run.output.replace(/\n$/, "").split("\n").filter((line, _, all) => all.length > 1 || line !== "");
      const problems = [];
      if (!matches(step.expected, actual))
        problems.push(`output:\n${run.output}expected:\n${step.expected.join("\n")}`);
      const statusShown = steps[index + 1]?.command === "echo $?";
      if (run.status !== 0 && !statusShown && step.command !== "echo $?")
        problems.push(`status ${run.status}, not shown by a following "echo $?"`);
      status = run.status;
      const where = `${basename(document)}:${example.line}: $ ${step.command.split("\n")[0]}`;
      if (problems.length) {
        failed++;
        console.log(`FAIL ${where}\n${problems.join("\n")}`);
      } else {
        passed++;
        console.log(`ok   ${where}`);
      }
    });
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
