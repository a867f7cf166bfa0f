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
  [forcecase] switch (v & 7) {
  case 4: {
    v += (uint(max(int(u), int(uniforms[1].z))) >> (v & 31));
    [forcecase] switch (((id & 7) < 3 ? b : b) & 7) {
    default: {
      [branch] if ((id & 7) < 4) { a += b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (max(b, id) & 7) {
      case 0: {
        b += uniforms[min(d, 2694815567u) & 3].w;
        [branch] if (d >= (a | a)) { { precise uint t = (countbits(array[c & 3])); b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        v ^= uniforms[max(v, uniforms[3].z) & 3].w;
        c = uint(min(int((d - uniforms[3].z)), int(uint(min(int(c), int(v))))));
        break;
      }
      case 4: {
        b += max(texels.Load(int3(a & 7, u & 7, 0)).x, 2110325189u);
        break;
      }
      case 5:
      case 1:
      default: {
        { precise uint t = ((c % (a | 2)) & uint(int(float(int(d))))); a += t; }
        { uint t = c; c = d; d = t; }
        break;
      }
      }
      break;
    }
    case 2: {
      c ^= max((d ^ d), 235015381u);
      { precise uint t = ((id ^ c) + 2576229683u); b ^= t; }
      break;
    }
    case 3: {
      [branch] if ((u & 3) != ((u + 2186535009u) & 3)) {
        [branch] if ((b | d) < uniforms[0].z) { array[array[uniforms[2].z & 3] & 3] = uniforms[id & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= (uint(abs(int(a))));
        v = v;
      } else {
        c ^= d;
      }
      break;
    }
    case 0: {
      a = id;
      a += (max(d, c) & 2750777554u);
      break;
    }
    case 6: {
      a += min(min(c, a), (d + b));
      v = (uniforms[0].z & 165375602u);
      break;
    }
    }
    break;
  }
  case 2: {
    { precise uint t = ((v ^ 3305820333u) >> (3288492886u & 31)); c = t; }
    [forcecase] switch ((v | 3067046723u) & 7) {
    default: {
      [forcecase] switch (min(d, 1034305166u) & 7) {
      case 0: {
        { precise uint t = (~(v ^ 16777215u)); a = t; }
        b += id;
        break;
      }
      case 3: {
        [branch] if ((uniforms[uniforms[0].z & 3].w & 3) != ((v * v) & 3)) { b += uint(int(uint(min(int(a), int(id)))) >> (2147483647u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(c) < int((id & 3505513449u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        u ^= uniforms[uniforms[0].z & 3].w;
        { precise uint t = min((d >> (3586752269u & 31)), (firstbithigh(v))); a ^= t; }
        break;
      }
      case 2: {
        { precise uint t = uint(int((a & b)) >> (3612232211u & 31)); d ^= t; }
        break;
      }
      case 5: {
        { precise uint t = ((a | v) ^ id); d ^= t; }
        array[uniforms[b & 3].w & 3] = max((a - 2147483648u), 2675777105u);
        break;
      }
      }
      b ^= max(uint(max(int(id), int(16u))), (d << (3343674586u & 31)));
      break;
    }
    case 0: {
      { precise uint t = uint(int((-float(int(uniforms[1].z))))); b ^= t; }
      break;
    }
    case 3: {
      array[id & 3] = a;
      [branch] if ((((int(id) < int(d) ? b : b) ^ uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).x))) & 1) == 0) {
        c ^= c;
        c ^= max((uniforms[0].z << (253341069u & 31)), uint(int(id) >> (b & 31)));
        c += uint(min(int((a + d)), int((uniforms[2].z - b))));
        d += ((d / (65535u | 1)) + (b >> (a & 31)));
      } else {
        array[(c - 65535u) & 3] = b;
        array[c & 3] = d;
        b ^= max((b - c), uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).x)));
      }
      break;
    }
    case 7: {
      { precise uint t = d; d += t; }
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= min((b < a ? c : d), (id * c));
        [branch] if (id >= c) { break; }
        c = ((b % (c | 2)) + (firstbithigh(a)));
        [branch] if ((((uniforms[1].z >= i0 ? v : u) ^ (uniforms[0].z & 1089972054u)) & 1) == 0) { { precise uint t = uint(max(int((((id ^ u) & 1) == 0 ? c : d)), int(((id & 7) < 1 ? b : c)))); c = t; } break; }
      } }
      [forcecase] switch (texels.Load(int3(id & 7, v & 7, 0)).x & 7) {
      default: {
        a ^= (min(b, 2147483647u) << (3196885773u & 31));
        break;
      }
      case 2: {
        c = (array[id & 3] / (16u | 1));
        c = (uint(int(c) >> (a & 31)) * a);
        break;
      }
      case 1: {
        { precise uint t = (array[a & 3] + 1743355443u); d += t; }
        break;
      }
      }
      break;
    }
    }
    break;
  }
  }
  d ^= (countbits((b + u)));
  { precise uint t = u; d = t; }
  u = (countbits((v ^ u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
