cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(max(int(uniforms[0].z), int(0u))) & 3) != ((uniforms[0].z | v) & 3)) {
    a = array[(~u) & 3];
    [forcecase] switch (min(d, d) & 7) {
    case 5: {
      v ^= (firstbithigh((uniforms[2].z >= uniforms[0].z ? u : v)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= uniforms[(v < u ? uniforms[1].z : uniforms[0].z) & 3].w;
        a = (a - d);
        c += v;
      } }
      break;
    }
    case 7:
    default: {
      v = ((uniforms[1].z ^ uniforms[0].z) ^ (v & 2147483648u));
      a ^= (((id & 7) < 1 ? a : d) & uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).w)));
      break;
    }
    }
    u += v;
    c = uniforms[1].z;
  } else {
    c ^= id;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((int(id) < int(d) ? id : v) >= c) { b += (a ^ 4294967295u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (max(v, v) & 7) {
      case 1:
      default:
      case 5: {
        c = (i0 + 32u);
        break;
      }
      }
      [branch] if (((uint(int(d) >> (3124044312u & 31)) ^ (u + 0u)) & 1) == 0) {
        d = texels.Load(int3(a & 7, ((id & 7) < 2 ? uniforms[3].z : d) & 7, 0)).w;
        c = uniforms[c & 3].w;
        [branch] if ((((int(u) >= int(v) ? u : v) ^ (v >> (3059710215u & 31))) & 1) == 0) { discard; }
      } else {
        [branch] if (((uniforms[a & 3].w ^ c) & 1) == 0) { array[uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).x)) & 3] = b; continue; }
        b += uint(int((-d)) >> ((reversebits(id)) & 31));
      }
    } }
    [branch] if (int(uint(min(int(d), int(id)))) >= int(uint(max(int(id), int(b))))) {
      c ^= array[texels.Load(int3(a & 7, u & 7, 0)).z & 3];
      array[uint(int(b) >> (a & 31)) & 3] = uint(min(int((a / (b | 1))), int((d ^ b))));
      c += uint(int((int(d) >= int(c) ? u : uniforms[3].z)) >> (v & 31));
    }
    { uint t = c; c = a; a = t; }
  }
  [forcecase] switch ((firstbitlow(id)) & 7) {
  case 0: {
    { uint t = b; b = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += (reversebits(uint(int(v) >> (uniforms[0].z & 31))));
      } }
      [branch] if ((id & 7) < 1) {
        b ^= array[array[b & 3] & 3];
      } else {
        [branch] if ((id & 7) < 1) { c ^= uint(int(image.SampleLevel(nearest, (float2(id & 7, (d >> (d & 31)) & 7) + 0.5) / 8.0, 0).z)); continue; }
      }
      v += uint(max(int((int(v) >= int(u) ? uniforms[2].z : u)), int(5u)));
    } }
    break;
  }
  case 7: {
    b += ((reversebits(d)) + 3234277600u);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += (firstbitlow((b * a)));
      [branch] if ((b * b) >= uint(max(int(id), int(a)))) { v += (uint(int(uniforms[0].z) >> (v & 31)) & 3604668573u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = c; c = d; d = t; }
        a ^= d;
        [branch] if (c >= max(uniforms[1].z, b)) { break; }
        c ^= ((b & id) >= (firstbitlow(id)) ? a : v);
      } }
      [branch] if ((-id) >= uint(min(int(a), int(2147483647u)))) {
        a = uint(int((countbits(d))) >> ((a | a) & 31));
        v ^= uint(int((i0 % (v | 2))) >> ((u >= i0 ? i0 : i0) & 31));
        b += d;
        [branch] if (uint(int(v) >> (255u & 31)) >= uniforms[2].z) { array[uniforms[d & 3].w & 3] = uint(int(array[id & 3]) >> ((int(id) < int(c) ? c : c) & 31)); continue; }
      } else {
        [branch] if (int((i0 < u ? u : uniforms[3].z)) >= int(u)) { discard; }
      }
    } }
    break;
  }
  default: {
    [forcecase] switch (id & 7) {
    default: {
      d += b;
      break;
    }
    case 4: {
      c += uint(int((-b)) >> (uint(max(int(uniforms[2].z), int(2010450087u))) & 31));
      break;
    }
    case 1: {
      [forcecase] switch (uniforms[1].z & 7) {
      default: {
        c = uniforms[c & 3].w;
        break;
      }
      case 4: {
        u += (min(uniforms[0].z, uniforms[3].z) | v);
        b = ((a - 3739122565u) % (64u | 2));
        break;
      }
      case 7: {
        u = uint(max(int(uniforms[u & 3].w), int((countbits(uniforms[1].z)))));
        break;
      }
      }
      break;
    }
    case 3: {
      d = ((d * 7u) << (uniforms[2].z & 31));
      { uint t = a; a = c; c = t; }
      break;
    }
    case 2: {
      array[(a << (u & 31)) & 3] = min((((c ^ c) & 1) == 0 ? uniforms[2].z : uniforms[1].z), 3541548386u);
      break;
    }
    case 5: {
      c += (uint(abs(int((d % (b | 2))))));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((u + u) >= (u << (2709298990u & 31))) { v += u; break; }
        array[array[d & 3] & 3] = max((id >> (4294967295u & 31)), (firstbitlow(b)));
        array[(id % (v | 2)) & 3] = (uint(max(int(u), int(a))) * 2047532332u);
        array[uint(min(int(id), int(b))) & 3] = ((((c ^ id) & 1) == 0 ? a : d) / ((v % (c | 2)) | 1));
      } }
      break;
    }
    }
    break;
  }
  case 6:
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((v / (uniforms[1].z | 1)) & 3) != ((i0 + i0) & 3)) { continue; }
    } }
    [branch] if (array[u & 3] >= (b * 2879775974u)) {
      [branch] if (uniforms[u & 3].w >= u) {
        array[id & 3] = ((b / (508554181u | 1)) / (uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).z)) | 1));
        c += uniforms[(u - d) & 3].w;
        v += uniforms[uint(int(image.SampleLevel(nearest, (float2(u & 7, u & 7) + 0.5) / 8.0, 0).w)) & 3].w;
        { uint t = d; d = b; b = t; }
      } else {
        c ^= (id / (min(a, 2101168365u) | 1));
        [branch] if ((id & 7) < 6) { discard; }
        array[uint(max(int(a), int(c))) & 3] = a;
        u += uniforms[0].z;
      }
      d ^= array[array[id & 3] & 3];
    } else {
      b = (~u);
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = b; b = a; a = t; }
    [branch] if (b < (b / (2u | 1))) {
      [branch] if (int((reversebits(v))) < int((uniforms[0].z * 247204559u))) {
        [branch] if ((uniforms[v & 3].w & 3) != ((v * 16777215u) & 3)) { continue; }
        c ^= ((b * d) | 1u);
      } else {
        d ^= (uint(abs(int(d))));
        u = uint(max(int(texels.Load(int3(u & 7, i0 & 7, 0)).y), int((uniforms[0].z & 31u))));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(id & c) & 3] = uniforms[1].z;
      } }
      [branch] if (int((b - id)) >= int((u >> (d & 31)))) {
        u = ((reversebits(uniforms[0].z)) >= uniforms[1].z ? (uniforms[0].z ^ u) : max(v, u));
        [branch] if (((i0 / (i0 | 1)) & 3) != ((~u) & 3)) { array[id & 3] = ((c ^ d) ^ 65u); discard; }
        b += uint(int(image.SampleLevel(nearest, (float2(array[a & 3] & 7, c & 7) + 0.5) / 8.0, 0).z));
      }
    } else {
      [branch] if (int((int(id) >= int(b) ? uniforms[3].z : a)) < int(array[c & 3])) {
        [branch] if ((a % (uniforms[2].z | 2)) < texels.Load(int3(i0 & 7, b & 7, 0)).x) { continue; }
        c ^= max(array[c & 3], i0);
        { uint t = c; c = a; a = t; }
        [branch] if (array[uniforms[2].z & 3] < uint(min(int(d), int(2962438703u)))) { break; }
      } else {
        [branch] if ((uint(max(int(uniforms[2].z), int(v))) & 3) != ((v - i0) & 3)) { continue; }
        b += uniforms[(d % (d | 2)) & 3].w;
        c = max(array[d & 3], 64u);
      }
      [branch] if (((uint(max(int(id), int(2497901846u))) ^ (reversebits(d))) & 1) == 0) { u += uint(max(int((u - 3u)), int((uniforms[0].z % (2u | 2))))); break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = c; c = a; a = t; }
        d = (array[u & 3] >> (839218075u & 31));
        a ^= d;
      } }
    }
    { uint t = a; a = c; c = t; }
  } }
  [branch] if ((~u) < uint(min(int(id), int(3690209834u)))) {
    [branch] if ((((d >= uniforms[3].z ? b : uniforms[1].z) ^ (u << (a & 31))) & 1) == 0) {
      [branch] if (((v / (u | 1)) & 3) != ((uniforms[2].z << (3993274393u & 31)) & 3)) {
        u += u;
        u += texels.Load(int3((u + 1716001433u) & 7, (u - u) & 7, 0)).y;
        array[a & 3] = (uint(min(int(c), int(1u))) | 908934965u);
      } else {
        c ^= uint(int(image.SampleLevel(nearest, (float2(max(v, d) & 7, b & 7) + 0.5) / 8.0, 0).x));
        d = array[uint(int(image.SampleLevel(nearest, (float2(id & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).z)) & 3];
        array[(id ^ c) & 3] = max(v, 1242117078u);
      }
    } else {
      [forcecase] switch (uint(min(int(uniforms[0].z), int(264543081u))) & 7) {
      case 4:
      case 7: {
        u += (uniforms[1].z - 2147483648u);
        break;
      }
      case 5: {
        u ^= (uint(abs(int((u % (u | 2))))));
        c += (((d << (uniforms[3].z & 31)) & 3) != (id & 3) ? min(v, a) : (a * u));
        break;
      }
      default:
      case 6: {
        a += id;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += u;
        a = ((i0 % (824482037u | 2)) >> (64u & 31));
        c ^= min(a, 2241955328u);
        c += uint(int((countbits(a))) >> ((c & d) & 31));
      } }
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).x))) < int((firstbitlow(v)))) {
        [branch] if ((((c / (2146524558u | 1)) ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = uint(max(int(texels.Load(int3(d & 7, id & 7, 0)).z), int(3u)));
      } else {
        b = (firstbithigh((u / (b | 1))));
        d += u;
        b = uint(max(int(u), int(2128852265u)));
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = uniforms[0].z;
  u += uint(min(int(uniforms[1].z), int(3695785652u)));
  v += (v + uniforms[v & 3].w);
  a = (firstbitlow(max(d, 1466789933u)));
  [branch] if ((id >> (4198445096u & 31)) < uint(min(int(a), int(b)))) { v = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
