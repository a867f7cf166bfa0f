cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (c >= b) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((firstbithigh(a)) & 3) != (uint(max(int(d), int(a))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((i0 & 2147483648u) >= uniforms[v & 3].w) { break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { precise uint t = uint(min(int((uniforms[2].z >> (32u & 31))), int(source[c % 42].z))); b = t; }
        b ^= ((c - uniforms[0].z) / ((id % (3977200557u | 2)) | 1));
      } }
    } }
    [branch] if (((b * b) & 3) != ((d + 65u) & 3)) {
      [branch] if (uniforms[uniforms[3].z & 3].w >= (uniforms[1].z & uniforms[2].z)) {
        { uint t = d; d = c; c = t; }
        b += ((uint(abs(int(uniforms[0].z)))) + v);
        { precise uint t = (countbits((c ^ 3338484381u))); d += t; }
      }
    } else {
      a = a;
      { precise uint t = uint(max(int(uint(min(int(d), int(2780818152u)))), int(min(b, u)))); b += t; }
    }
  }
  c = min(array[c & 3], (int(id) >= int(d) ? uniforms[0].z : d));
  d = v;
  c = max(min(b, uniforms[1].z), 1978423224u);
  [branch] if (int((c - d)) >= int(id)) {
    d += uint(int((c - a)) >> (641u & 31));
    v = max(u, min(uniforms[2].z, 2553282077u));
    v += raw.Load((raw.Load((uniforms[1].z & 63) * 4) & 63) * 4);
  }
  a = a;
  [branch] if (int((uint(abs(int(u))))) >= int(source[uniforms[1].z % 42].w)) {
    { precise uint t = b; b = t; }
  } else {
    [branch] if (v >= (u ^ uniforms[1].z)) {
      d += (v * (reversebits(d)));
      { precise uint t = uint(int((id >> (a & 31))) >> (1001782521u & 31)); b += t; }
      [branch] if (int(((id & 7) < 3 ? d : u)) >= int(typed[c & 63])) {
        b ^= (firstbitlow((c & id)));
        d ^= a;
      } else {
        c ^= (((a ^ a) & 3) != (array[b & 3] & 3) ? a : id);
        { precise uint t = array[id & 3]; a += t; }
        b ^= (int((-uniforms[1].z)) < int(raw.Load((b & 63) * 4)) ? (id | a) : (-c));
      }
    } else {
      array[min(a, uniforms[2].z) & 3] = (array[id & 3] >> ((v >> (3545127862u & 31)) & 31));
      [branch] if (int(uint(max(int(id), int(1497685489u)))) >= int(typed[id & 63])) {
        { uint t = a; a = b; b = t; }
        a ^= (uint(int(v) >> (u & 31)) | 32u);
        { precise uint t = ((d ^ b) ^ 292472164u); d ^= t; }
        array[max(v, 78845503u) & 3] = min(raw.Load((a & 63) * 4), (a + d));
      } else {
        { precise uint t = uint(max(int((a + 0u)), int(max(c, u)))); d = t; }
        d = (int((firstbithigh(uniforms[2].z))) < int(b) ? array[uniforms[2].z & 3] : min(a, 453624870u));
      }
    }
    { precise uint t = uint(int((countbits(b))) >> (array[a & 3] & 31)); d = t; }
    d ^= uint(max(int(uint(int(a) >> (3751974534u & 31))), int((id >> (1993452134u & 31)))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
