// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((b + 64u) & 3) != ((~id) & 3)) {
    b += ((u | 381464534u) >> (641u & 31));
    [branch] if ((id & 7) < 6) {
      [branch] if (int(min(uniforms[1].z, v)) >= int((u + 2860971296u))) {
        [branch] if (int((uniforms[1].z / (a | 1))) >= int(id)) { b += (c - 3853382021u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= uniforms[uint(max(int(uniforms[2].z), int(3801412735u))) & 3].w;
        v ^= v;
      } else {
        c = ((id >> (d & 31)) / (1352176272u | 1));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b += c;
        d = i0;
      } }
      b ^= (-array[d & 3]);
    } else {
      { uint t = a; a = d; d = t; }
      array[(a % (2384439963u | 2)) & 3] = ((a * 3693358880u) << (id & 31));
      { uint t = d; d = b; b = t; }
      u += (firstbithigh(uniforms[u & 3].w));
    }
    d += ((id / (v | 1)) % (uniforms[id & 3].w | 2));
  } else {
    a += ((uint(abs(int(id)))) < (a % (a | 2)) ? uint(int(c) >> (uniforms[1].z & 31)) : (b >> (d & 31)));
    [branch] if (((id < uniforms[1].z ? d : b) & 3) != (min(id, b) & 3)) {
      [forcecase] switch (((id & 7) < 1 ? v : c) & 7) {
      case 3: {
        a ^= d;
        break;
      }
      case 2: {
        array[uniforms[3].z & 3] = ((id * id) - 31u);
        d = uniforms[0].z;
        break;
      }
      default: {
        d += c;
        break;
      }
      case 4: {
        c = (d + max(b, b));
        break;
      }
      case 5: {
        a += max((uniforms[2].z / (uniforms[1].z | 1)), 3149578494u);
        break;
      }
      case 6: {
        { uint t = a; a = c; c = t; }
        v ^= source[(v % (uniforms[1].z | 2)) % 42].y;
        break;
      }
      }
      d ^= a;
      v += v;
    }
    d = max((firstbithigh(d)), 2314025824u);
  }
  array[min(c, 2733722894u) & 3] = ((((c ^ id) & 1) == 0 ? id : b) << (uint(min(int(v), int(2577958693u))) & 31));
  u += (((uint(int(u) >> (1668675443u & 31)) ^ (uniforms[3].z ^ u)) & 1) == 0 ? uniforms[uniforms[0].z & 3].w : v);
  { uint t = c; c = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
