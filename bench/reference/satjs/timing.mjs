// Times SGP4 propagation plus look angles and range rate through satellite.js over the same element
// sets, site and time grid as the orbit benchmark: every set, one day from its epoch at one-minute
// steps. Prints "ns_per_step <ns> steps <n> sets <n>".
// Usage: node timing.mjs <catalogue> [stride]
import { readFileSync } from 'node:fs';
import * as satellite from 'satellite.js';

const [, , path, strideText] = process.argv;
const stride = Number(strideText || 1);
const lines = readFileSync(path, 'utf8').split('\n');
const sets = [];
for (let i = 0; i + 2 < lines.length; i += 3) {
  const l1 = lines[i + 1].trimEnd(), l2 = lines[i + 2].trimEnd();
  if (l1.length !== 69 || l2.length !== 69) continue;
  const rec = satellite.twoline2satrec(l1, l2);
  if (rec.error) continue;
  sets.push(rec);
}
const observer = { latitude: 45 * Math.PI / 180, longitude: -75 * Math.PI / 180, height: 0.1 };
const omega = 7.292115e-5;
let steps = 0, sink = 0;
const start = process.hrtime.bigint();
for (let s = 0; s < sets.length; s += stride) {
  const rec = sets[s];
  const jd0 = rec.jdsatepoch + (rec.jdsatepochF || 0);
  for (let m = 0; m < 1440; ++m) {
    const pv = satellite.sgp4(rec, m);
    ++steps;
    if (!pv || !pv.position) continue;
    const gmst = satellite.gstime(jd0 + m / 1440);
    const ecf = satellite.eciToEcf(pv.position, gmst);
    const look = satellite.ecfToLookAngles(observer, ecf);
    // Range rate, as the program computes it, from the inertial position and velocity.
    const site = satellite.geodeticToEcf(observer);
    const c = Math.cos(gmst), sn = Math.sin(gmst);
    const sx = site.x * c - site.y * sn, sy = site.x * sn + site.y * c, sz = site.z;
    const rx = pv.position.x - sx, ry = pv.position.y - sy, rz = pv.position.z - sz;
    const rate = (rx * (pv.velocity.x + omega * sy) + ry * (pv.velocity.y - omega * sx) + rz * pv.velocity.z) /
                 Math.hypot(rx, ry, rz);
    sink += look.azimuth + look.elevation + rate;
  }
}
const ns = Number(process.hrtime.bigint() - start);
console.log(`ns_per_step ${(ns / steps).toFixed(1)} steps ${steps} sets ${Math.ceil(sets.length / stride)} sink ${sink.toFixed(3)}`);
