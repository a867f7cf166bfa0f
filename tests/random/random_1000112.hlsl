cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((uniforms[1].z | id)) >= int(max(d, u))) {
    [branch] if (int(uint(max(int(id), int(c)))) >= int((~a))) {
      array[uint(max(int(b), int(c))) & 3] = uniforms[(~c) & 3].w;
    } else {
      [branch] if (((max(a, 1084543336u) ^ (id >> (1728433046u & 31))) & 1) == 0) {
        c = (uint(abs(int((uniforms[1].z < b ? d : u)))));
        array[uint(max(int(d), int(1312283336u))) & 3] = (((id >> (u & 31)) & 3) != (array[id & 3] & 3) ? (d & 255u) : u);
      } else {
        d += uint(min(int((int(d) < int(id) ? c : b)), int((int(d) >= int(uniforms[2].z) ? id : b))));
        c ^= max((b + c), (u % (641u | 2)));
      }
      d = c;
      array[(int(b) >= int(a) ? d : a) & 3] = ((b + a) - uint(max(int(v), int(16777215u))));
    }
    { precise uint t = v; c = t; }
  } else {
    b += min(b, a);
    b ^= id;
    [forcecase] switch (u & 7) {
    case 5: {
      { uint t = b; b = a; a = t; }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((max(d, 111284120u) & 3) != (uniforms[id & 3].w & 3)) { break; }
        c += (b % ((a | d) | 2));
        v += (firstbitlow((v / (uniforms[3].z | 1))));
        c += id;
      } }
      break;
    }
    case 6:
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += (c >> (c & 31));
      } }
      break;
    }
    case 0: {
      c ^= (uint(min(int(d), int(2147483647u))) | 2578812724u);
      break;
    }
    }
    { precise uint t = max(c, (uniforms[0].z / (d | 1))); a = t; }
  }
  [branch] if (int((v >= v ? u : uniforms[3].z)) >= int((reversebits(uniforms[1].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = b; b = d; d = t; }
  c ^= (((uint(max(int(id), int(a))) ^ (firstbitlow(b))) & 1) == 0 ? (id + 1109336044u) : u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
