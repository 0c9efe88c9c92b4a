// Changes to Pyodide's loader script (pyodide.asm.mjs) that make its start cheaper in
// JavaScriptCore without changing what it does: the function table ends up with the same
// functions at the same indices, so a memory snapshot made with or without them restores
// the same. Each change names the exact text it replaces; when a new Pyodide no longer has
// it, the build stops and says which change to look at again.

export const RUNTIME_PATCHES = [
  {
    // Every exported function gets a table slot at start. Growing the table by one slot at
    // a time copies it each time in JavaScriptCore (7,000 grows: 0.12 s); the slots are
    // now added at once, and handed out in the same order as the one-slot grows would.
    name: "reserve the exports' table slots at once",
    find: "var updateGOT=(exports,replace)=>{for(var symName in exports){",
    replace:
      "var reserveTableSlots=(exports,replace)=>{if(freeTableIndexes.length)return;" +
      "var fresh=new Set;for(var symName in exports){if(isInternalSym(symName))continue;" +
      'var value=exports[symName];if(typeof value!="function")continue;' +
      "var existingEntry=GOT[symName]&&GOT[symName].value!=-1;" +
      "if((replace||!existingEntry)&&!getFunctionAddress(value))fresh.add(value)}" +
      "if(!fresh.size)return;var base=wasmTable.grow(fresh.size);" +
      "for(var i=base+fresh.size-1;i>=base;i--)freeTableIndexes.push(i)};" +
      "var updateGOT=(exports,replace)=>{reserveTableSlots(exports,replace);" +
      "for(var symName in exports){",
  },
  {
    // A JavaScript function whose address is taken is wrapped in a one-function module,
    // compiled anew for each (260 at start: 0.09 s). The module depends on the signature
    // alone, so it is compiled once per signature; each function still gets its own instance.
    name: "one wrapper module per signature",
    find:
      "var convertJsFunctionToWasm=(func,sig)=>{var bytes=Uint8Array.of(0,97,115,109,1,0,0,0,1," +
      '...uleb128EncodeWithLen([1,96,...generateTypePack(sig.slice(1)),...generateTypePack(sig[0]==="v"?"":sig[0])]),' +
      "2,7,1,1,101,1,102,0,0,7,5,1,1,102,0,0);var module=new WebAssembly.Module(bytes);",
    replace:
      "var wrapperModules=new Map;var convertJsFunctionToWasm=(func,sig)=>{" +
      "var module=wrapperModules.get(sig);if(!module){var bytes=Uint8Array.of(0,97,115,109,1,0,0,0,1," +
      '...uleb128EncodeWithLen([1,96,...generateTypePack(sig.slice(1)),...generateTypePack(sig[0]==="v"?"":sig[0])]),' +
      "2,7,1,1,101,1,102,0,0,7,5,1,1,102,0,0);module=new WebAssembly.Module(bytes);" +
      "wrapperModules.set(sig,module)}",
  },
];

// The loader script with every change made; throws when one does not apply exactly once.
export function patchRuntime(text, patches = RUNTIME_PATCHES) {
  let out = text;
  for (const { name, find, replace } of patches) {
    const at = out.indexOf(find);
    if (at < 0 || out.indexOf(find, at + 1) >= 0) {
      throw new Error(
        `the runtime change "${name}" does not apply to this Pyodide ` +
          `(its text is ${at < 0 ? "missing" : "there more than once"}); look at it again`,
      );
    }
    out = out.slice(0, at) + replace + out.slice(at + find.length);
  }
  return out;
}
