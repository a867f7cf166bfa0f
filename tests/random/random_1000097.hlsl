cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= ((array[d & 3] & 3) != (id & 3) ? (uint(abs(int(c)))) : (id & b));
  a ^= min((b ^ c), (firstbithigh(v)));
  a ^= (uint(abs(int((c / (4294967280u | 1))))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch ((a >= c ? c : v) & 7) {
    case 0: {
      d += (id << (uint(int(uniforms[1].z) >> (b & 31)) & 31));
      break;
    }
    case 3: {
      { precise uint t = d; b += t; }
      break;
    }
    }
  } }
  [branch] if (min(u, v) >= (uniforms[0].z % (u | 2))) {
    { precise uint t = b; c += t; }
    [branch] if (d >= (d * 1381168412u)) {
      b += source[v % 42].w;
    } else {
      a ^= uint(max(int((c + 3u)), int((uniforms[0].z ^ 2121378190u))));
      [branch] if (int(array[d & 3]) >= int((d < c ? id : b))) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
