// SPDX-License-Identifier: GPL-3.0-or-later
// The Node peer of the raw write benchmark: writes IMAGE onto the block
// device DEVICE (SIZE bytes) and reads it back, with the library's defaults
// and its verification on. Exit status 0 only when both passed.
//   node node-write.js IMAGE DEVICE SIZE
'use strict';
const sdk = require('etcher-sdk');

async function main() {
  const [image, device, size] = process.argv.slice(2);
  if (!image || !device || !size) {
    console.error('usage: node node-write.js IMAGE DEVICE SIZE');
    return 2;
  }
  const drive = {
    device, raw: device, devicePath: null, size: Number(size), blockSize: 512, logicalBlockSize: 512,
    description: 'bench device', displayName: device, mountpoints: [], partitionTableType: null,
    isReadOnly: false, isSystem: false, isVirtual: false, isRemovable: true, isCard: false, isSCSI: false,
    isUSB: true, isUAS: false, busType: 'USB', busVersion: null, enumerator: 'bench', error: null,
  };
  const source = new sdk.sourceDestination.File({ path: image });
  const destination = new sdk.sourceDestination.BlockDevice({ drive, unmountOnSuccess: false, write: true, direct: true });
  const failures = [];
  const result = await sdk.multiWrite.decompressThenFlash({
    source,
    destinations: [destination],
    onFail: (_, error) => failures.push(error),
    onProgress: () => {},
    verify: true,
  });
  for (const error of failures) console.error(String(error));
  return failures.length === 0 && result.failures.size === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (error) => {
  console.error(String(error));
  process.exit(1);
});
