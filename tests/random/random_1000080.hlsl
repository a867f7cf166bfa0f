cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (v < source[uniforms[1].z % 42].x) {
      a = (array[d & 3] < max(b, 410504413u) ? (b + 641u) : (b - a));
      c += array[(id >> (641u & 31)) & 3];
      [forcecase] switch ((a | 3383914148u) & 7) {
      default:
      case 2: {
        { uint t = b; b = c; c = t; }
        { uint t = c; c = a; a = t; }
        break;
      }
      case 3: {
        d ^= (uniforms[uniforms[0].z & 3].w - typed[a & 63]);
        break;
      }
      case 1:
      case 6: {
        { precise uint t = c; c += t; }
        b = ((a << (d & 31)) & 2883463710u);
        break;
      }
      }
      b = (uint(max(int(d), int(1024141194u))) - (u * d));
    } else {
      d ^= uint(int(id) >> (id & 31));
      { uint t = d; d = b; b = t; }
      d = id;
      b = ((((firstbitlow(b)) ^ array[b & 3]) & 1) == 0 ? texels.Load(int3(a & 7, id & 7, 0)).x : typed[c & 63]);
    }
  } }
  array[uniforms[id & 3].w & 3] = ((firstbitlow(a)) << ((firstbithigh(a)) & 31));
  { precise uint t = max(max(a, 1134541535u), 1u); b ^= t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    a += (a - 64u);
    [forcecase] switch (typed[v & 63] & 7) {
    case 2: {
      [branch] if ((id & 7) < 2) { break; }
      break;
    }
    case 7: {
      a = (uint(max(int(c), int(1226421721u))) + 32u);
      break;
    }
    case 4: {
      [branch] if (int(id) >= int((d / (2771105333u | 1)))) { break; }
      [branch] if ((uint(int(d) >> (4294967280u & 31)) & 3) != ((firstbithigh(c)) & 3)) { b ^= (countbits((b & a))); break; }
      break;
    }
    }
    [branch] if ((id & 7) < 2) {
      [forcecase] switch ((u + v) & 7) {
      default: {
        c = a;
        break;
      }
      case 2: {
        [branch] if (((b ^ uint(min(int(a), int(id)))) & 1) == 0) { break; }
        break;
      }
      case 0: {
        [branch] if (int(uint(int(i0) >> (2087929775u & 31))) >= int(min(i0, u))) { { precise uint t = v; b = t; } break; }
        d += ((c | 2406554657u) << ((a << (2104372790u & 31)) & 31));
        break;
      }
      case 3: {
        { uint t = a; a = d; d = t; }
        break;
      }
      }
      [branch] if ((a - a) < (c >> (32u & 31))) { { precise uint t = ((a ^ id) - (c / (id | 1))); a += t; } continue; }
      [branch] if (((i0 >> (1630278701u & 31)) & 3) != (uniforms[u & 3].w & 3)) { continue; }
      { precise uint t = (-(countbits(a))); c ^= t; }
    } else {
      [branch] if ((id & 7) < 2) { array[(d / (c | 1)) & 3] = array[array[a & 3] & 3]; continue; }
      { uint t = a; a = d; d = t; }
    }
    [branch] if (((max(a, id) ^ (uniforms[3].z & 1459230736u)) & 1) == 0) { break; }
  } }
  [branch] if (((uniforms[2].z % (1816816480u | 2)) & 3) != (uint(int(u) >> (1794465374u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
