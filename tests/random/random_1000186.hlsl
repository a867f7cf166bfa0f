cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(a << (id & 31)) & 3] = ((a | c) / (min(c, id) | 1));
  [branch] if (int((v + 2511133377u)) >= int(uniforms[v & 3].w)) {
    [forcecase] switch (min(b, 1872287426u) & 7) {
    default: {
      a ^= c;
      b += (uint(min(int(c), int(3227158861u))) | 1238889875u);
      break;
    }
    case 1: {
      [branch] if ((c & 3) != (array[c & 3] & 3)) {
        c ^= (id << (3397670737u & 31));
      } else {
        d += uint(int((firstbitlow(id))) >> ((id * b) & 31));
        u = (u / ((v * 1411606390u) | 1));
        d += (-(firstbitlow(id)));
        v += uint(max(int(uniforms[v & 3].w), int(16777215u)));
      }
      break;
    }
    case 6: {
      u = ((v & uniforms[1].z) ^ v);
      a ^= (a * 1934641475u);
      break;
    }
    }
  } else {
    a = id;
    [branch] if (((u | u) & 3) != (u & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v += v;
      } }
    } else {
      c += max(max(id, c), (a >> (id & 31)));
    }
    c ^= id;
    b = ((id & 7) < 6 ? a : id);
  }
  b = (uint(max(int(id), int(c))) * (d & d));
  { uint t = a; a = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
