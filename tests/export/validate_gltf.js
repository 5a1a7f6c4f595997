// Runs the Khronos glTF validator on each file given; exits 1 when any file has an error or a
// warning, 2 when the validator is not installed.
// usage: node validate_gltf.js VALIDATOR_PREFIX FILE.glb...
'use strict';
const fs = require('fs');
const path = require('path');

const [prefix, ...files] = process.argv.slice(2);
let validator;
try {
  validator = require(path.resolve(prefix, 'node_modules', 'gltf-validator'));
} catch (e) {
  console.error(`the glTF validator is not installed under ${prefix} (scripts/install-deps.sh ` +
                `installs it): ${e.message}`);
  process.exit(2);
}

async function validate(file) {
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 0,
  });
  const issues = report.issues;
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${issues.numInfos} infos, ${issues.numHints} hints`);
  const names = ['error', 'warning', 'info', 'hint'];
  for (const message of issues.messages) {
    console.log(`  ${names[message.severity]} ${message.code} ${message.pointer || ''}: ` +
                `${message.message}`);
  }
  return issues.numErrors === 0 && issues.numWarnings === 0;
}

(async () => {
  let clean = files.length > 0;
  for (const file of files) clean = (await validate(file)) && clean;
  process.exit(clean ? 0 : 1);
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
