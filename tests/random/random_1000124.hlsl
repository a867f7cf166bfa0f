cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((d & c)) >= int((u < v ? c : id))) {
    c = ((b | a) / (1300917633u | 1));
    a = min((~c), (a + id));
    c ^= ((uniforms[3].z ^ 31u) ^ (uniforms[3].z << (d & 31)));
  } else {
    b ^= (((uniforms[1].z >> (b & 31)) & 3) != ((id | b) & 3) ? min(a, a) : (-c));
  }
  [branch] if ((texels.Load(int3(v & 7, v & 7, 0)).z & 3) != (min(v, v) & 3)) { b = ((u ^ d) + id); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).y)) & 7) {
    case 7:
    default: {
      [branch] if ((max(u, v) & 3) != (uniforms[0].z & 3)) { break; }
      break;
    }
    case 2: {
      [branch] if (int((int(uniforms[0].z) < int(v) ? v : v)) >= int((i0 < v ? i0 : uniforms[3].z))) { { precise uint t = uint(double(float(int(a)))); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((-c) & 3) != (uint(min(int(b), int(id))) & 3)) { a = uint(min(int(id), int((firstbithigh(id))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((u | v) & 3) != (uint(min(int(v), int(v))) & 3)) {
      [branch] if ((firstbithigh(b)) < (id >> (id & 31))) {
        array[max(b, 2147483648u) & 3] = id;
        a += (id >> (2808953724u & 31));
        { precise uint t = uint(double(float(int(c)))); a ^= t; }
        d = ((d + 641u) >= a ? (d * id) : min(b, 1648943624u));
      }
    } else {
      [branch] if (int((uniforms[2].z % (i0 | 2))) >= int(max(d, c))) {
        b = max(max(a, 471556633u), array[c & 3]);
        c ^= (-(d % (u | 2)));
        c ^= id;
      } else {
        [branch] if (int((u & id)) >= int(max(v, c))) { continue; }
        c = id;
        [branch] if ((id & 7) < 3) { continue; }
        b = uint(int(a) >> (3200565181u & 31));
      }
      [forcecase] switch (max(a, c) & 7) {
      case 0:
      case 3: {
        [branch] if ((u & 4294967280u) < (c & c)) { break; }
        break;
      }
      case 1: {
        [branch] if (max(v, a) < (a / (4294967280u | 1))) { break; }
        break;
      }
      case 4:
      case 2: {
        c += ((c < b ? a : c) >> (uint(min(int(u), int(c))) & 31));
        b ^= ((a / (b | 1)) * u);
        break;
      }
      }
      c = uint(min(int(d), int(16u)));
    }
  } }
  { uint t = a; a = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
